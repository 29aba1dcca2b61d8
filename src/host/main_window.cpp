#include "host/main_window.h"

#include "host/window_size.h"

namespace sonorix::host {
namespace {

GdkPixbuf* load_icon(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    if (icon != nullptr) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

void make_transparent(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
}

// The page is dark. A drop-down's open list is a GTK menu drawn by the desktop's theme, not by
// the page: ask the theme for its dark variant so the list matches the window.
void prefer_dark_theme() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

WebKitWebView* create_view(const MainWindowOptions& options) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context, "user-content-manager",
                   content, "is-controlled-by-automation", options.automation, nullptr));
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, options.automation);
  // The core plays the cues; the page has no sound of its own, and no media stack to load.
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  // The overlay is a small bar: software drawing keeps start-up short and spares the core the
  // work of compositing every frame of the level meter with GL.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The page copies dictated text from event handlers, not from user gestures.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (options.automation) {
    // The marker, and a record of every content-security-policy violation from the first moment,
    // which the end-to-end suites check is empty.
    WebKitUserScript* marker = webkit_user_script_new(
        "window.__SONORIX_AUTOMATION__ = true;"
        "window.__SONORIX_POLICY_VIOLATIONS__ = [];"
        "document.addEventListener('securitypolicyviolation', (e) => "
        "window.__SONORIX_POLICY_VIOLATIONS__.push(e.violatedDirective + ' ' + e.blockedURI));",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, marker);
    webkit_user_script_unref(marker);
  }
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  return view;
}

}  // namespace

std::expected<MainWindow, std::string> create_main_window(const core::WindowDefinition& definition,
                                                          const MainWindowOptions& options) {
  prefer_dark_theme();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return std::unexpected(std::string("the window could not be created"));
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, definition.title);
  gtk_window_set_default_size(gtk_window, definition.width, definition.height);
  gtk_window_set_decorated(gtk_window, definition.decorated);
  set_user_resizable(gtk_window, definition.resizable);
  set_window_size(gtk_window, definition.width, definition.height);
  gtk_window_set_keep_above(gtk_window, definition.always_on_top);
  if (definition.transparent) make_transparent(window);
  if (GdkPixbuf* icon = load_icon(options.icon_png)) {
    gtk_window_set_icon(gtk_window, icon);
    g_object_unref(icon);
  }

  WebKitWebView* view = create_view(options);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  const std::string url = std::string(core::kAppOrigin) + definition.page;
  webkit_web_view_load_uri(view, url.c_str());
  gtk_window_set_accept_focus(gtk_window, definition.focused);
  gtk_window_set_focus_on_map(gtk_window, definition.focused);
  if (definition.visible) {
    gtk_widget_show_all(window);
    if (definition.focused) gtk_window_present(gtk_window);
  } else {
    gtk_widget_show(GTK_WIDGET(view));
  }
  return MainWindow{gtk_window, view};
}

}  // namespace sonorix::host
