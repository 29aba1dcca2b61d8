/*
 * Carries out the window operations the page names, turning JSON arguments into GTK, GDK or
 * native-window calls and their results back into JSON. Control enters through call(), which
 * refuses once the window is gone, then compares the name with one operation after another; the
 * methods it hands on to rely on that check. GTK counts in logical pixels, so sizes and positions
 * from the page are divided by the scale factor and answers are multiplied by it. set_size also
 * remembers the logical size, which center() uses later, and decides from it whether the window is
 * the overlay.
 */
#include "host/window_operations.h"

#include <cmath>

#include "host/window_size.h"
#include "platform/native_window.h"

namespace sonorix::host {
namespace {

// Success without a value, which the page receives as JSON null.
core::CommandResult ok() { return Json(); }

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }
Json position_json(int x, int y) { return Json{{"x", x}, {"y", y}}; }

// A missing key, or a value that is not a boolean, counts as false: {"value": 1} switches a
// setting off instead of making get<bool>() throw.
bool flag(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

WindowOperations::WindowOperations(GtkWindow* window, platform::NativeWindow* native)
    : window_(window), native_(native) {
  // GObject sets window_ to null when the window is destroyed, and call() depends on that. It
  // holds the address of this member, so the object must stay in place for as long as the window
  // lives.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  // The default size is taken as the overlay's, so the window needs one before this runs. GTK
  // reports an unset default as -1, which set_size could not match, since it never goes below 1.
  gtk_window_get_default_size(window_, &width_, &height_);
  overlay_width_ = width_;
  overlay_height_ = height_;
}

// At least 1, because set_size and "monitor_from_point" divide by it.
int WindowOperations::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

GdkMonitor* WindowOperations::current_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdk_window != nullptr) return gdk_display_get_monitor_at_window(display, gdk_window);
  // A window that is not realized yet has no GdkWindow, so the primary monitor stands in, or the
  // first one where the display names no primary, as under Wayland. The result is null when there
  // is no monitor at all.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// Uses the monitor's own scale factor, which can differ from the window's: 1920x1080 logical
// pixels at factor 2 are reported as 3840x2160. No monitor gives JSON null, not an error.
core::CommandResult WindowOperations::monitor_info(GdkMonitor* monitor) const {
  if (monitor == nullptr) return Json();
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model ? Json(model) : Json()},
              {"size", size_json(geometry.width * factor, geometry.height * factor)},
              {"position", position_json(geometry.x * factor, geometry.y * factor)},
              {"scaleFactor", factor}};
}

core::CommandResult WindowOperations::set_size(const Json& args) {
  auto width = args.find("width");
  auto height = args.find("height");
  if (width == args.end() || height == args.end() || !width->is_number() || !height->is_number())
    return core::command_error("set_size needs numeric width and height");
  // Physical to logical pixels, rounded to the nearest and at least 1: at factor 2 a width of 401
  // becomes lround(200.5) = 201, and a width of 0 becomes 1.
  const double factor = scale();
  width_ = std::max(1, static_cast<int>(std::lround(width->get<double>() / factor)));
  height_ = std::max(1, static_cast<int>(std::lround(height->get<double>() / factor)));
  set_window_size(window_, width_, height_);
  // The role follows from the size alone: exactly the logical size the window opened with makes it
  // the overlay again, and a single pixel of difference makes it an ordinary window.
  const bool overlay = width_ == overlay_width_ && height_ == overlay_height_;
  native_->set_role(overlay ? platform::WindowRole::Overlay : platform::WindowRole::Ordinary);
  return ok();
}

core::CommandResult WindowOperations::center() {
  // The native window goes first; when it reports that it placed the window, GTK must not move it
  // again.
  if (native_->place_anew()) return ok();
  GdkMonitor* monitor = current_monitor();
  if (monitor == nullptr) return ok();
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // Centred in the work area, which leaves out the desktop's panels. The size is the one last
  // asked for, as a resize requested just before may not have taken effect yet. With an area 1920
  // wide starting at 0 and a window 400 wide, x is 760.
  gtk_window_move(window_, area.x + (area.width - width_) / 2,
                  area.y + (area.height - height_) / 2);
  return ok();
}

core::CommandResult WindowOperations::set_resizable(const Json& args) {
  // Without a boolean "value" the window becomes fixed.
  set_user_resizable(window_, flag(args, "value"));
  return ok();
}

// The drag starts from a call of the page, with no GDK button event at hand, so the pointer's
// position is read here, and button 1 and GDK_CURRENT_TIME take the place of the event's own
// button and time.
core::CommandResult WindowOperations::start_dragging() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return ok();
}

// The page shows the window for the settings, the history or the first-run wizard, and always
// wants it in front with the keyboard focus, at the place it had.
core::CommandResult WindowOperations::show_and_focus() {
  native_->activate();
  return ok();
}

core::CommandResult WindowOperations::call(std::string_view operation, const Json& args) {
  if (window_ == nullptr) return core::command_error("window not found");
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // Before the window is realized there is no state to read: the flags are then empty, and the
  // queries for maximized, minimized, fullscreen and always-on-top answer false.
  const GdkWindowState state = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState{};
  const int factor = scale();

  if (operation == "set_size") return set_size(args);
  if (operation == "center") return center();
  if (operation == "set_resizable") return set_resizable(args);
  if (operation == "start_dragging") return start_dragging();
  if (operation == "show" || operation == "set_focus") return show_and_focus();
  // The comma runs the GTK call, which returns nothing, and makes ok() the returned value.
  if (operation == "hide") return gtk_widget_hide(widget), ok();
  if (operation == "set_always_on_top")
    return gtk_window_set_keep_above(window_, flag(args, "value")), ok();
  if (operation == "internal_toggle_maximize") {
    (state & GDK_WINDOW_STATE_MAXIMIZED) ? gtk_window_unmaximize(window_)
                                         : gtk_window_maximize(window_);
    return ok();
  }
  // Both names get the same answer: GTK's logical size in physical pixels, so a width of 400 at
  // factor 2 is given as 800.
  if (operation == "inner_size" || operation == "outer_size") {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return size_json(width * factor, height * factor);
  }
  if (operation == "inner_position" || operation == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return position_json(x * factor, y * factor);
  }
  if (operation == "scale_factor") return Json(factor);
  if (operation == "title") {
    const char* title = gtk_window_get_title(window_);
    return Json(title != nullptr ? title : "");
  }
  if (operation == "is_visible") return Json(static_cast<bool>(gtk_widget_get_visible(widget)));
  if (operation == "is_focused") return Json(static_cast<bool>(gtk_window_is_active(window_)));
  if (operation == "is_resizable") return Json(is_user_resizable(window_));
  if (operation == "is_decorated")
    return Json(static_cast<bool>(gtk_window_get_decorated(window_)));
  if (operation == "is_maximized") return Json((state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  if (operation == "is_minimized") return Json((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  if (operation == "is_fullscreen") return Json((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  if (operation == "is_always_on_top") return Json((state & GDK_WINDOW_STATE_ABOVE) != 0);
  // Constant answers, as are the theme and the list of windows below; the window's state is not
  // consulted.
  if (operation == "is_closable" || operation == "is_maximizable" ||
      operation == "is_minimizable" || operation == "is_enabled")
    return Json(true);
  if (operation == "theme") return Json("dark");
  if (operation == "get_all_windows") return Json::array({"main"});
  if (operation == "current_monitor") return monitor_info(current_monitor());
  if (operation == "primary_monitor")
    return monitor_info(gdk_display_get_primary_monitor(gdk_display_get_default()));
  if (operation == "available_monitors") {
    GdkDisplay* display = gdk_display_get_default();
    Json monitors = Json::array();
    // monitor_info has no error path, so its result can be unwrapped without a test.
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      monitors.push_back(*monitor_info(gdk_display_get_monitor(display, i)));
    return monitors;
  }
  if (operation == "monitor_from_point") {
    // A missing coordinate counts as 0. The integer division drops the remainder: at factor 2, x =
    // 3841 looks up logical 1920.
    const int x = args.value("x", 0), y = args.value("y", 0);
    return monitor_info(
        gdk_display_get_monitor_at_point(gdk_display_get_default(), x / factor, y / factor));
  }
  if (operation == "cursor_position") {
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return position_json(x * factor, y * factor);
  }
  return core::command_error("window." + std::string(operation) + " not supported");
}

}  // namespace sonorix::host
