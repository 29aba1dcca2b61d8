// A bare WebKitGTK window (drawn in software, as the app's) whose page repeats one kind of work
// every 150 ms, to tell what the web process keeps from what it gives back:
//   idle               nothing
//   script-animations  Element.animate() on the opacity and the scale of one box
//   css-transitions    the same change by CSS transitions
//   add-remove         24 small elements added, then removed
// bench/e2e/webview_retention.mjs runs each and prints the web process's growth.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kPage = R"(<!doctype html><body style="margin:0;background:#222">
<div id=box style="width:30px;height:30px;background:#f00;transition:opacity .15s,scale .15s"></div>
<div id=strip></div>
<script>
const work = location.hash.slice(1);
const box = document.getElementById("box");
const strip = document.getElementById("strip");
let on = false;
setInterval(() => {
  on = !on;
  if (work === "script-animations") {
    box.animate([{ opacity: on ? 0 : 1, scale: on ? 0 : 1 }, { opacity: on ? 1 : 0, scale: on ? 1 : 0 }],
                { duration: 100, fill: "forwards" });
  } else if (work === "css-transitions") {
    box.style.opacity = on ? "1" : "0";
    box.style.scale = on ? "1" : "0";
  } else if (work === "add-remove") {
    strip.innerHTML = on ? '<div style="display:inline-block;width:3px;height:9px;background:#8cf"></div>'.repeat(24) : "";
  }
}, 150);
</script>)";

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::fputs("retention: page-loaded\n", stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string work = argc > 1 ? argv[1] : "idle";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 95);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_html(view, kPage, ("file:///retention.html#" + work).c_str());

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
