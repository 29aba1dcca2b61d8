// A bare WebKitGTK window (drawn in software, as the app's) whose page repeats one kind of work
// every 150 ms, to tell what the web process keeps from what it gives back:
//   idle               nothing
//   script-animations  Element.animate() on the opacity and the scale of one box
//   css-transitions    the same change by CSS transitions
//   add-remove         24 small elements added, then removed
// bench/e2e/webview_retention.mjs runs each and prints the web process's growth.
#include <string>

#include "bare_webview.h"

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

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string uri = std::string("file:///retention.html#") + (argc > 1 ? argv[1] : "idle");
  return run_bare_webview(kPage, uri.c_str(), "retention");
}
