#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/event_sink.h"
#include "platform/native_window.h"
#include "platform/tray.h"

namespace sonorix::shell {

// The tray menu: "Settings", "History", "Toggle Polish ✨", "Quit", in this order.
std::vector<platform::TrayMenuItem> tray_menu_items();

// Menu handler: the three view items send their events; "quit" asks for exit code 0 (or ends
// the process with 0 at once when there is no one to ask). Unknown items do nothing.
void handle_menu_item(std::string_view item_id, core::EventSink* events,
                      const std::function<void(int)>& request_exit);

// Icon handler: a left click, at the button's release, opens the settings as the menu's
// "Settings" does (the window takes the keyboard only in a role that wants it, never as the
// overlay). Everything else does nothing.
void handle_tray_icon_event(const platform::TrayIconEvent& event, core::EventSink* events);

}  // namespace sonorix::shell
