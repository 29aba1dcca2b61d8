/*
 * Asks the X server which program's window has the focus, over a connection opened and closed
 * within the call. focused_top_level() starts at the input focus or, failing that, at the active
 * window, and climbs through the parents until a window has WM_CLASS; it then reads title and
 * process id from that same window. A step without an answer leads to an empty result, not an
 * error. focused_window_class() runs the same search and keeps the names.
 */
#include "platform/linux/x11_focused_window.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace sonorix::platform::x11 {
namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb allocates replies with malloc, hence std::free. A failed request gives a null reply, which
// callers must test for.
template <typename Reply>
ReplyPtr<Reply> owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

// Windows between the focus and the root are followed up this far at most.
constexpr int kDeepestNesting = 16;

// The length 1024 counts units of four bytes, so at most 4096 bytes are read and a longer value is
// cut. A missing property gives nullopt; one of another type gives an empty text, because the
// server then reports the real type without the value.
std::optional<std::string> property_text(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type) {
  auto reply = owned(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

xcb_atom_t atom_named(xcb_connection_t* connection, std::string_view name) {
  // The 1 asks for existing atoms only. If nobody has created the name, no window can have such a
  // property, and XCB_ATOM_NONE tells the caller to skip it.
  auto reply = owned(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window manager's active window, for when the focus follows the pointer.
xcb_window_t active_window(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t active = atom_named(connection, "_NET_ACTIVE_WINDOW");
  if (active == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
  const auto value = property_text(connection, root, active, XCB_ATOM_WINDOW);
  // The size test also catches the empty text property_text() gives for a property of another
  // type.
  if (!value || value->size() < sizeof(xcb_window_t)) return XCB_WINDOW_NONE;
  return *reinterpret_cast<const xcb_window_t*>(value->data());
}

// The instance and class in a WM_CLASS property's value: two texts, each ended by a NUL.
std::vector<std::string> split_wm_class(std::string_view value) {
  std::vector<std::string> names;
  // For "term", NUL, "Term", NUL the first pass finds the NUL at 4, keeps "term" and drops five
  // bytes; the second keeps "Term" and leaves nothing. A last name without its NUL is kept too,
  // and empty names are left out.
  while (!value.empty()) {
    const auto end = value.find('\0');
    const std::string_view name = value.substr(0, end);
    if (!name.empty()) names.emplace_back(name);
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  return names;
}

}  // namespace

std::optional<FocusedTopLevel> focused_top_level() {
  int screen_number = 0;
  Connection connection(xcb_connect(nullptr, &screen_number));
  // xcb_connect() returns an object even when it fails, so this test decides, not a null check;
  // the closer releases the object either way.
  if (xcb_connection_has_error(connection.get())) return std::nullopt;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return std::nullopt;
  const xcb_window_t root = screens.data->root;

  auto focus = owned(
      xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
  if (!focus) return std::nullopt;
  xcb_window_t window = focus->focus;
  // None and PointerRoot are special values, not windows, and a focus on the root names no
  // program.
  if (window == XCB_WINDOW_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root)
    window = active_window(connection.get(), root);

  // The focus may sit on a child of the program's top-level window, which carries WM_CLASS.
  for (int depth = 0; depth < kDeepestNesting && window != XCB_WINDOW_NONE && window != root;
       ++depth) {
    // The nearest window with the property wins, so a frame that the window manager put around it
    // is not reached.
    if (auto value = property_text(connection.get(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
      const xcb_atom_t utf8 = atom_named(connection.get(), "UTF8_STRING");
      const xcb_atom_t net_name = atom_named(connection.get(), "_NET_WM_NAME");
      std::optional<std::string> title;
      // XCB_ATOM_NONE as the type would match a property of any type, so both atoms must exist.
      if (utf8 != XCB_ATOM_NONE && net_name != XCB_ATOM_NONE)
        title = property_text(connection.get(), window, net_name, utf8);
      // Reached when _NET_WM_NAME is absent; an empty one counts as a title and is kept.
      if (!title)
        title = property_text(connection.get(), window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
      std::uint32_t pid = 0;
      const xcb_atom_t net_pid = atom_named(connection.get(), "_NET_WM_PID");
      if (net_pid != XCB_ATOM_NONE) {
        const auto value_pid = property_text(connection.get(), window, net_pid, XCB_ATOM_CARDINAL);
        // A value shorter than four bytes leaves pid at 0, which means unknown.
        if (value_pid && value_pid->size() >= sizeof(pid))
          std::memcpy(&pid, value_pid->data(), sizeof(pid));
      }
      return FocusedTopLevel{window, pid, split_wm_class(*value), title.value_or("")};
    }
    auto tree = owned(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), window), nullptr));
    // The window may be destroyed between two requests; the search then gives up.
    if (!tree) return std::nullopt;
    window = tree->parent;
  }
  return std::nullopt;
}

std::vector<std::string> focused_window_class() {
  auto top_level = focused_top_level();
  return top_level ? std::move(top_level->names) : std::vector<std::string>{};
}

}  // namespace sonorix::platform::x11
