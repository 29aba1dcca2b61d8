#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace sonorix::platform::portal {

// Whether the desktop portal on the session bus offers remote desktop control of the keyboard
// (GNOME and KDE do). Waits about a second at most; false without a portal.
bool offers_remote_desktop();

// A synthesizer that sends keysyms through the desktop portal's remote desktop session, or the
// reason none can be made. The session is started on first use and shared by every synthesizer
// of the process. Starting it asks the user for consent (after `before_asking`), unless
// `token_file` holds a grant the desktop still honours; the desktop's new grant is kept in
// `token_file`. After a consent the user answered, it waits for the focus to return to the window
// behind the dialog. A refusal, or a session the desktop closed, is asked anew by the next call.
// The desktop sends keys only for the characters of its keyboard layout: the synthesizer counts
// the others and refuses to type a text that has any.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string>
make_portal_remote_desktop_keyboard(const std::filesystem::path& token_file,
                                    const ConsentNotice& before_asking);

}  // namespace sonorix::platform::portal
