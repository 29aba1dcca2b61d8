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
// of the process. Starting it asks the user for consent once, unless `token_file` holds a grant
// the desktop still honours; the desktop's new grant is kept in `token_file`. A refusal stands
// for the rest of the run; a session the desktop closed is started anew by the next call.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string>
make_portal_remote_desktop_keyboard(const std::filesystem::path& token_file);

}  // namespace sonorix::platform::portal
