#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/hotkeys.h"

namespace sonorix::platform::portal {

// Whether the desktop portal on the session bus offers global shortcuts (KDE Plasma, GNOME 48
// and later, Hyprland). Waits about a second at most, also when the portal has to start first;
// false when no portal answers in that time.
bool offers_global_shortcuts();

// Global keys through the desktop portal's GlobalShortcuts interface, for Wayland sessions.
//
// The facility holds two shortcuts in one portal session: "dictate", offered with the first
// dictation binding registered as its preferred trigger, and "cancel", offered without one so
// the desktop does not take Escape from every program all day (the user may give it a key in the
// desktop's settings). From then on the desktop's settings own the keys: registering another
// dictation binding is accepted and only changes the binding the handler is given. Registering
// the cancel key (Escape alone) lets "cancel" reach the handler until it is unregistered.
//
// The first registration of a dictation binding opens the portal session with both shortcuts
// (portals before 1.17, Plasma 5.27's among them, take them only there) and, unless the session
// holds them already, asks the desktop to bind them, which may show a dialog: it waits for the
// answer, up to two minutes, without running the main loop, and fails with a sentence the user
// can read when no session opens, the dialog is dismissed, the desktop refuses, or it answers
// with no dictation shortcut bound (with the one step that fixes it). Presses and releases come
// through the default main context. Destroying the facility closes the session.
std::expected<std::unique_ptr<GlobalHotkeys>, std::string> make_portal_global_shortcuts(
    KeyHandler handler);

}  // namespace sonorix::platform::portal
