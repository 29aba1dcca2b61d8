#include "platform/linux/gtk_native_window.h"

#include <gdk/gdkx.h>

#include <optional>

#include "platform/linux/chosen_backends.h"
#include "platform/linux/gtk_layer_native_window.h"
#include "platform/linux/overlay_place.h"

namespace sonorix::platform {
namespace {

class GtkNativeWindow final : public NativeWindow {
 public:
  explicit GtkNativeWindow(GtkWindow* window) : window_(GTK_WINDOW(g_object_ref(window))) {
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), this);
    g_signal_connect(window_, "unmap", G_CALLBACK(&GtkNativeWindow::on_unmap), this);
    // The window opens as the overlay, at the overlay's size, and goes to the overlay's place.
    gtk_window_get_default_size(window_, &overlay_width_, &overlay_height_);
    refuse_focus();
    const GdkPoint place = overlay_place_now();
    gtk_window_move(window_, place.x, place.y);
  }

  ~GtkNativeWindow() override {
    if (move_source_ != 0) g_source_remove(move_source_);
    if (!destroyed_) g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }

  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  void show_without_focus() override {
    if (destroyed_) return;
    if (role_ == WindowRole::Overlay) refuse_focus();
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    const bool focus_on_map = gtk_window_get_focus_on_map(window_);
    gtk_window_set_focus_on_map(window_, FALSE);
    if (has_position_) gtk_window_move(window_, x_, y_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_set_focus_on_map(window_, focus_on_map);
  }

  void hide() override {
    if (destroyed_ || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    gtk_widget_hide(GTK_WIDGET(window_));
  }

  void set_topmost(bool topmost) override {
    if (destroyed_) return;
    gtk_window_set_keep_above(window_, topmost ? TRUE : FALSE);
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) show_without_focus();
  }

  // The window shows something that wants the keyboard (the history from the tray keeps the
  // overlay's size): it leaves the overlay role.
  void activate() override {
    if (destroyed_) return;
    if (role_ == WindowRole::Overlay) leave_overlay();
    bring_forward();
  }

  // The settings and the wizard take the keyboard; the overlay never does, and goes back to its
  // own place on the screen the user works on.
  void set_role(WindowRole role) override {
    if (destroyed_ || role == role_) return;
    if (role == WindowRole::Overlay) return enter_overlay();
    leave_overlay();
    bring_forward();
  }

  // X11 windows are placed by the app.
  bool place_anew() override { return false; }

 private:
  static void on_destroy(GtkWidget*, gpointer self) {
    static_cast<GtkNativeWindow*>(self)->destroyed_ = true;
  }

  // The window manager places a re-mapped window anew; remember where it was whenever it is
  // hidden (by these operations or the host's own), so it comes back at the same place.
  static void on_unmap(GtkWidget*, gpointer self) {
    auto* native = static_cast<GtkNativeWindow*>(self);
    gtk_window_get_position(native->window_, &native->x_, &native->y_);
    native->has_position_ = true;
  }

  // Not accepting the focus is the only thing a window manager honours against activating a
  // window that is shown or clicked.
  void refuse_focus() {
    gtk_window_set_accept_focus(window_, FALSE);
    gtk_window_set_focus_on_map(window_, FALSE);
  }

  void leave_overlay() {
    role_ = WindowRole::Ordinary;
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
      int x = 0, y = 0;
      gtk_window_get_position(window_, &x, &y);
      overlay_at_ = GdkPoint{x, y};
    }
    gtk_window_set_accept_focus(window_, TRUE);
    gtk_window_set_focus_on_map(window_, TRUE);
  }

  // Where the overlay last stood (the user may have moved it) while that is on the screen in
  // use; otherwise its place there.
  GdkPoint overlay_place_now() const {
    GdkMonitor* monitor = monitor_in_use();
    if (overlay_at_ && lies_on(monitor, *overlay_at_, overlay_width_, overlay_height_))
      return *overlay_at_;
    return overlay_place(monitor, overlay_width_, overlay_height_);
  }

  // A focused window that goes away gives the keyboard back to the program behind it, so a
  // focused overlay is hidden and shown again without the focus; otherwise the next paste would
  // go into the overlay.
  void enter_overlay() {
    role_ = WindowRole::Overlay;
    refuse_focus();
    const GdkPoint place = overlay_place_now();
    remember(place);
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    if (gtk_window_is_active(window_)) {
      gtk_widget_hide(GTK_WIDGET(window_));
      remember(place);  // hiding noted where the settings stood
      show_without_focus();
    }
    // GTK applies the new size the page just asked for at the position it last asked for
    // itself: move once that has gone out.
    if (move_source_ == 0)
      move_source_ =
          g_idle_add_full(G_PRIORITY_LOW, &GtkNativeWindow::move_to_place, this, nullptr);
  }

  static gboolean move_to_place(gpointer self) {
    auto* native = static_cast<GtkNativeWindow*>(self);
    native->move_source_ = 0;
    if (!native->destroyed_ && native->role_ == WindowRole::Overlay)
      gtk_window_move(native->window_, native->x_, native->y_);
    return G_SOURCE_REMOVE;
  }

  void remember(GdkPoint place) {
    x_ = place.x;
    y_ = place.y;
    has_position_ = true;
  }

  void bring_forward() {
    gtk_window_deiconify(window_);
    if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && has_position_)
      gtk_window_move(window_, x_, y_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present_with_time(window_, server_time());
  }

  // A request to activate must carry a timestamp the window manager trusts; tray clicks arrive
  // over D-Bus without one, so ask the X server for its current time.
  guint32 server_time() const {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window))
      return gdk_x11_get_server_time(gdk_window);
    return GDK_CURRENT_TIME;
  }

  GtkWindow* window_;
  WindowRole role_ = WindowRole::Overlay;
  bool destroyed_ = false;
  bool has_position_ = false;
  int x_ = 0;
  int y_ = 0;
  int overlay_width_ = 0;
  int overlay_height_ = 0;
  std::optional<GdkPoint> overlay_at_;
  guint move_source_ = 0;
};

}  // namespace

std::unique_ptr<NativeWindow> make_gtk_native_window(GtkWindow* window) {
  if (chosen_backends().overlay == OverlayBackend::LayerShell) {
    if (auto layered = make_gtk_layer_native_window(window)) return layered;
  }
  return std::make_unique<GtkNativeWindow>(window);
}

}  // namespace sonorix::platform
