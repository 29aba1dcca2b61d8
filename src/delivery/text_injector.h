#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/clipboard.h"
#include "platform/keyboard.h"

namespace sonorix::delivery {

using namespace std::chrono_literals;

// The previous clipboard text comes back no earlier than this after the shortcut, and only once
// the paste target fetched the new text, or at the latest after kLatestRestore.
inline constexpr std::chrono::milliseconds kEarliestRestore = 100ms;
inline constexpr std::chrono::milliseconds kLatestRestore = 1000ms;

using KeyboardFactory =
    std::function<std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string>()>;

// What an injection works with; tests hand in fakes.
struct InjectionPorts {
  platform::Clipboard& clipboard;
  KeyboardFactory make_keyboard;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::ostream& diagnostics;  // receives the one line about a failed paste
};

// Puts the text into the program that has the keyboard focus: pastes it through the clipboard
// and puts the previous clipboard text back; types it when pasting fails. Fails with
// "Failed to type text: " and the synthesizer's reason only when typing fails too.
std::expected<void, std::string> inject_text(std::string_view text, const InjectionPorts& ports);

}  // namespace sonorix::delivery
