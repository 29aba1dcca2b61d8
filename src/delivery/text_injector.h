#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "delivery/paste_method.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"

namespace sonorix::delivery {

using namespace std::chrono_literals;

// The previous clipboard content comes back no earlier than this after the shortcut, and only
// once the paste target fetched the new text, or at the latest after kLatestRestore.
inline constexpr std::chrono::milliseconds kEarliestRestore = 100ms;
inline constexpr std::chrono::milliseconds kLatestRestore = 1000ms;

// Clipboard content larger than this in all formats is not kept whole: only its text comes back.
inline constexpr std::size_t kLargestSavedClipboard = 64u << 20;

using KeyboardFactory =
    std::function<std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string>()>;

// What an injection works with; tests hand in fakes.
struct InjectionPorts {
  platform::Clipboard& clipboard;
  KeyboardFactory make_keyboard;
  // The names the desktop knows the focused program by; empty when it cannot tell.
  std::function<std::vector<std::string>()> focused_program;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::ostream& diagnostics;  // receives the lines about the clipboard and a failed paste
};

// Where a text went: the names of the program that had the focus, and the method used for it.
struct Delivery {
  std::vector<std::string> program;
  PasteMethod method = PasteMethod::ControlV;
};

// Puts the text into the program that has the keyboard focus by the method the preferences choose
// for it: pastes it through the clipboard with the program's paste keys (for Shift+Insert through
// the primary selection as well, since programs differ in which one they read) and puts the whole
// previous content of both back, or types it. Types it when pasting fails. Fails with "Failed to
// type text: " and the synthesizer's reason only when typing fails too.
std::expected<Delivery, std::string> inject_text(std::string_view text,
                                                 const PastePreferences& preferences,
                                                 const InjectionPorts& ports);

}  // namespace sonorix::delivery
