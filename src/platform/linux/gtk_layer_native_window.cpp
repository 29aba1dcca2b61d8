#include "platform/linux/gtk_layer_native_window.h"

#include <gtk-layer-shell/gtk-layer-shell.h>

#include "platform/linux/overlay_place.h"

namespace sonorix::platform {
namespace {

GtkWindow* make_layer_window(GtkWindow* like) {
  GtkWindow* layer = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(layer, gtk_window_get_title(like));
  gtk_layer_init_for_window(layer);
  gtk_layer_set_namespace(layer, "sonorix-overlay");
  gtk_layer_set_layer(layer, GTK_LAYER_SHELL_LAYER_TOP);
  gtk_layer_set_keyboard_mode(layer, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  gtk_layer_set_anchor(layer, GTK_LAYER_SHELL_EDGE_BOTTOM, TRUE);
  gtk_layer_set_margin(layer, GTK_LAYER_SHELL_EDGE_BOTTOM, kOverlayBottomMargin);
  gtk_layer_set_exclusive_zone(layer, 0);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(layer))))
    gtk_widget_set_visual(GTK_WIDGET(layer), visual);
  gtk_widget_set_app_paintable(GTK_WIDGET(layer), TRUE);
  return layer;
}

class GtkLayerNativeWindow final : public NativeWindow {
 public:
  explicit GtkLayerNativeWindow(GtkWindow* window)
      : window_(GTK_WINDOW(g_object_ref(window))), overlay_(make_layer_window(window)) {
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkLayerNativeWindow::on_destroy), this);
    // The window opens at the overlay's size: the page starts on the overlay surface, so the
    // ordinary window does not stand in the way before the page has chosen its role.
    int width = 0, height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    overlay_width_ = width;
    overlay_height_ = height;
    move_page(window_, overlay_);
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
      gtk_widget_hide(GTK_WIDGET(window_));
      show_overlay();
    }
  }

  ~GtkLayerNativeWindow() override {
    if (!destroyed_) g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(overlay_));
    g_object_unref(window_);
  }

  GtkLayerNativeWindow(const GtkLayerNativeWindow&) = delete;
  GtkLayerNativeWindow& operator=(const GtkLayerNativeWindow&) = delete;

  void show_without_focus() override {
    if (destroyed_) return;
    if (role_ == WindowRole::Overlay) {
      show_overlay();
    } else if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
      gtk_window_set_focus_on_map(window_, FALSE);
      gtk_widget_show(GTK_WIDGET(window_));
    }
  }

  void hide() override {
    if (destroyed_) return;
    gtk_widget_hide(GTK_WIDGET(overlay_));
    gtk_widget_hide(GTK_WIDGET(window_));
  }

  // The layer surface is always above ordinary windows; only a hidden overlay needs showing.
  void set_topmost(bool) override { show_without_focus(); }

  void activate() override {
    if (destroyed_) return;
    set_role(WindowRole::Ordinary);
    gtk_window_set_focus_on_map(window_, TRUE);
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  }

  // A Wayland compositor places a window when it opens; a window that grew after it opened (the
  // settings open at the overlay's size, then take theirs) is opened again to be placed anew.
  bool place_anew() override {
    if (destroyed_ || role_ != WindowRole::Ordinary) return true;
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return true;
    gtk_widget_hide(GTK_WIDGET(window_));
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return true;
  }

  void set_role(WindowRole role) override {
    if (destroyed_ || role == role_) return;
    const bool shown =
        gtk_widget_get_visible(GTK_WIDGET(overlay_)) || gtk_widget_get_visible(GTK_WIDGET(window_));
    role_ = role;
    if (role == WindowRole::Overlay) {
      move_page(window_, overlay_);
      gtk_widget_hide(GTK_WIDGET(window_));
      if (shown) show_overlay();
    } else {
      // The settings and the wizard take the keyboard; the overlay's surface never does.
      move_page(overlay_, window_);
      gtk_widget_hide(GTK_WIDGET(overlay_));
      gtk_window_set_accept_focus(window_, TRUE);
      gtk_window_set_focus_on_map(window_, TRUE);
      if (!shown) return;
      gtk_widget_show(GTK_WIDGET(window_));
      gtk_window_present(window_);
    }
  }

 private:
  static void on_destroy(GtkWidget*, gpointer self) {
    static_cast<GtkLayerNativeWindow*>(self)->destroyed_ = true;
  }

  static void move_page(GtkWindow* from, GtkWindow* to) {
    GtkWidget* page = gtk_bin_get_child(GTK_BIN(from));
    if (page == nullptr) return;
    g_object_ref(page);
    gtk_container_remove(GTK_CONTAINER(from), page);
    gtk_container_add(GTK_CONTAINER(to), page);
    g_object_unref(page);
  }

  // Every dictation asks for the overlay: one already shown is left alone, since a new size or
  // a new map would make the page draw itself anew.
  void show_overlay() {
    if (gtk_widget_get_visible(GTK_WIDGET(overlay_))) return;
    gtk_widget_set_size_request(GTK_WIDGET(overlay_), overlay_width_, overlay_height_);
    gtk_widget_show_all(GTK_WIDGET(overlay_));
  }

  GtkWindow* window_;
  GtkWindow* overlay_;
  WindowRole role_ = WindowRole::Overlay;
  bool destroyed_ = false;
  int overlay_width_ = 0;
  int overlay_height_ = 0;
};

}  // namespace

std::unique_ptr<NativeWindow> make_gtk_layer_native_window(GtkWindow* window) {
  if (!gtk_layer_is_supported()) return nullptr;
  return std::make_unique<GtkLayerNativeWindow>(window);
}

}  // namespace sonorix::platform
