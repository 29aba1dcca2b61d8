#include "platform/linux/gtk_native_window.h"

#include <gdk/gdkx.h>

#include "platform/linux/chosen_backends.h"
#include "platform/linux/gtk_layer_native_window.h"

namespace sonorix::platform {
namespace {

class GtkNativeWindow final : public NativeWindow {
 public:
  explicit GtkNativeWindow(GtkWindow* window) : window_(GTK_WINDOW(g_object_ref(window))) {
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkNativeWindow::on_destroy), this);
    g_signal_connect(window_, "unmap", G_CALLBACK(&GtkNativeWindow::on_unmap), this);
  }

  ~GtkNativeWindow() override {
    if (!destroyed_) g_signal_handlers_disconnect_by_data(window_, this);
    g_object_unref(window_);
  }

  GtkNativeWindow(const GtkNativeWindow&) = delete;
  GtkNativeWindow& operator=(const GtkNativeWindow&) = delete;

  void show_without_focus() override {
    if (destroyed_) return;
    gtk_window_set_accept_focus(window_, FALSE);
    gtk_window_set_focus_on_map(window_, FALSE);
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    if (has_position_) gtk_window_move(window_, x_, y_);
    gtk_widget_show(GTK_WIDGET(window_));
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

  void activate() override {
    if (destroyed_) return;
    gtk_window_set_accept_focus(window_, TRUE);
    gtk_window_set_focus_on_map(window_, TRUE);
    gtk_window_deiconify(window_);
    if (!gtk_widget_get_visible(GTK_WIDGET(window_)) && has_position_)
      gtk_window_move(window_, x_, y_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present_with_time(window_, server_time());
  }

  // One window serves every role. Becoming the overlay again (the settings or the wizard closed)
  // it gives the keyboard back to the program behind it: the window manager focuses that program
  // when the focused window goes away, so the window is hidden and shown again without focus.
  // Otherwise the next paste would go into the overlay.
  void set_role(WindowRole role) override {
    if (destroyed_ || role == role_) return;
    role_ = role;
    if (role != WindowRole::Overlay || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    gtk_window_set_accept_focus(window_, FALSE);
    gtk_window_set_focus_on_map(window_, FALSE);
    if (!gtk_window_is_active(window_)) return;
    gtk_widget_hide(GTK_WIDGET(window_));
    show_without_focus();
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
};

}  // namespace

std::unique_ptr<NativeWindow> make_gtk_native_window(GtkWindow* window) {
  if (chosen_backends().overlay == OverlayBackend::LayerShell) {
    if (auto layered = make_gtk_layer_native_window(window)) return layered;
  }
  return std::make_unique<GtkNativeWindow>(window);
}

}  // namespace sonorix::platform
