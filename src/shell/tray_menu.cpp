/*
 * Turns tray input into application events: a chosen menu id or an icon click becomes an event on
 * the sink, while quitting goes to the exit callback instead. The menu handler compares against
 * the id strings in the item table, so an id changed in one place must change in the other.
 */
#include "shell/tray_menu.h"

#include "core/event_names.h"
#include "shell/emit_quietly.h"
#include "shell/quit_app.h"

namespace sonorix::shell {

std::vector<platform::TrayMenuItem> tray_menu_items() {
  return {
      {"settings", "Settings", true},
      {"history", "History", true},
      {"toggle_polish", "Toggle Polish ✨", true},
      {"quit", "Quit", true},
  };
}

void handle_menu_item(std::string_view item_id, core::EventSink* events,
                      const std::function<void(int)>& request_exit) {
  // Tested before the null check on the sink, so quitting works even when there is nowhere to send
  // events.
  if (item_id == "quit") {
    quit_app(request_exit);
  } else if (events == nullptr) {
    return;
  } else if (item_id == "settings") {
    emit_quietly(*events, core::events::kOpenSettings);
  } else if (item_id == "history") {
    emit_quietly(*events, core::events::kOpenHistory);
  } else if (item_id == "toggle_polish") {
    emit_quietly(*events, core::events::kTogglePolish);
  }
}

void handle_tray_icon_event(const platform::TrayIconEvent& event, core::EventSink* events) {
  using platform::TrayIconEvent;
  const bool left_release = event.kind == TrayIconEvent::Kind::Click &&
                            event.button == platform::MouseButton::Left &&
                            event.state == platform::ButtonState::Up;
  if (!left_release || events == nullptr) return;
  emit_quietly(*events, core::events::kOpenSettings);
}

}  // namespace sonorix::shell
