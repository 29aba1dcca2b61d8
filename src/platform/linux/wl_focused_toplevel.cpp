/*
 * Finds the app id of the active window by taking one snapshot of the compositor's toplevel list.
 * A private connection binds the foreign-toplevel manager, whose events fill a Listing with one
 * Toplevel per window. Property events only touch the pending fields, and "done" copies them into
 * the fields that are read at the end. The callbacks run inside the round trips of
 * focused_toplevel_app_id, so everything stays on the calling thread.
 */
#include "platform/linux/wl_focused_toplevel.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace sonorix::platform::wl {
namespace {

constexpr std::uint32_t kActivated = 2;

// One toplevel as the compositor last described it (after its "done").
struct Toplevel {
  // The handle is a plain pointer that release() destroys; Toplevel has no destructor to do it.
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::string app_id;
  bool activated = false;
  std::string pending_app_id;
  bool pending_activated = false;
};

// Everything one query creates on its connection. It does not clean up after itself: release() has
// to run while the display is still connected.
struct Listing {
  wl_registry* registry = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager = nullptr;
  // Held by pointer because each Toplevel's address is the listener data of its handle. Stored by
  // value, the elements would move when the vector grows and the callbacks would write to freed
  // memory.
  std::vector<std::unique_ptr<Toplevel>> toplevels;
};

void on_title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
  static_cast<Toplevel*>(data)->pending_app_id = app_id;
}
void on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  auto& toplevel = *static_cast<Toplevel*>(data);
  // The event carries the full set of states, so a window that lost activation is recognised by
  // the value being absent. With the values 0 and 2 the array is 8 bytes long, the loop reads two
  // entries and the second sets the flag.
  toplevel.pending_activated = false;
  const auto* values = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
    if (values[i] == kActivated) toplevel.pending_activated = true;
}
void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto& toplevel = *static_cast<Toplevel*>(data);
  // The pending values are copied, not moved: a later "done" may follow a change of state alone,
  // and the app id must then still be there.
  toplevel.app_id = toplevel.pending_app_id;
  toplevel.activated = toplevel.pending_activated;
}
void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
  // A closed window can no longer be the active one, but its handle stays in the list for
  // release() to destroy.
  static_cast<Toplevel*>(data)->activated = false;
}

const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
    .title = on_title,
    .app_id = on_app_id,
    .output_enter = on_output,
    .output_leave = on_output,
    .state = on_state,
    .done = on_done,
    .closed = on_closed,
};

void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                 zwlr_foreign_toplevel_handle_v1* handle) {
  auto& listing = *static_cast<Listing*>(data);
  auto toplevel = std::make_unique<Toplevel>();
  toplevel->handle = handle;
  // The listener is attached within the event that introduces the handle, before the events
  // describing the window are dispatched.
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, toplevel.get());
  listing.toplevels.push_back(std::move(toplevel));
}
void on_finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener{.toplevel = on_toplevel,
                                                                 .finished = on_finished};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  auto& listing = *static_cast<Listing*>(data);
  // Only the first manager is bound; a second one would overwrite the pointer and list the windows
  // twice.
  if (std::string_view(interface) != zwlr_foreign_toplevel_manager_v1_interface.name ||
      listing.manager != nullptr)
    return;
  listing.manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1));
  zwlr_foreign_toplevel_manager_v1_add_listener(listing.manager, &kManagerListener, &listing);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{.global = on_global,
                                             .global_remove = on_global_remove};

// Destroys the handles first, then the manager and the registry. The null checks cover a
// compositor without the manager, where only the registry exists.
void release(Listing& listing) {
  for (auto& toplevel : listing.toplevels)
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  listing.toplevels.clear();
  if (listing.manager != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(listing.manager);
  if (listing.registry != nullptr) wl_registry_destroy(listing.registry);
}

struct DisplayCloser {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};

}  // namespace

std::vector<std::string> focused_toplevel_app_id() {
  std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
  if (!display) return {};
  Listing listing;
  listing.registry = wl_display_get_registry(display.get());
  wl_registry_add_listener(listing.registry, &kRegistryListener, &listing);
  // The first round trip binds the list; the second brings every toplevel and its description.
  const bool listed = wl_display_roundtrip(display.get()) >= 0 && listing.manager != nullptr &&
                      wl_display_roundtrip(display.get()) >= 0;
  std::vector<std::string> names;
  // The list is read only if both round trips succeeded. Assigning instead of appending keeps the
  // result to one name at most: if two windows are active, the later one in the list wins.
  if (listed)
    for (const auto& toplevel : listing.toplevels)
      if (toplevel->activated && !toplevel->app_id.empty()) names = {toplevel->app_id};
  // Must come before the return, because the display disconnects when the function's locals are
  // destroyed and these proxies belong to it.
  release(listing);
  return names;
}

}  // namespace sonorix::platform::wl
