// A bare WebKitGTK window (drawn in software, as the app's) whose page changes a given number of
// times a second (none with 0), to tell what one drawing of a page costs and what it depends on:
//  - "box": the opacity of one 2×2-pixel box;
//  - "corners": two such boxes at opposite corners of the window, so that the region to redraw
//    spans the whole window although only 8 pixels change;
//  - "window": the colour of the whole window;
//  - "backdrop": the box, under a bar that covers the window with a blurred backdrop, as the
//    overlay's bar does.
// bench/e2e/webview_frame_cost.mjs runs it at a few rates.
#include <cstring>
#include <string>

#include "bare_webview.h"

namespace {

constexpr const char* kPage =
    R"page(<!doctype html><body style="margin:0;background:#222;height:95px">
<div id=a style="position:absolute;left:0;top:0;width:2px;height:2px;background:#fff"></div>
<div id=b style="position:absolute;right:0;bottom:0;width:2px;height:2px;background:#fff"></div>
<div id=bar style="position:absolute;inset:0;border-radius:16px;background:rgba(0,0,0,.9)"></div>
<script>
const [perSecond, mode] = location.hash.slice(1).split(",");
const a = document.getElementById("a");
const b = document.getElementById("b");
const bar = document.getElementById("bar");
if (mode !== "backdrop") bar.remove();
else bar.style.backdropFilter = "blur(24px)";
if (mode !== "corners") b.remove();
let on = false;
if (Number(perSecond) > 0)
  setInterval(() => {
    on = !on;
    if (mode === "window") document.body.style.background = on ? "#222" : "#333";
    else for (const box of [a, b]) box.style.opacity = on ? "1" : "0.5";
  }, 1000 / Number(perSecond));
</script>)page";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* rate = argc > 1 ? argv[1] : "0";
  const char* mode = argc > 2 ? argv[2] : "box";
  const std::string uri = std::string("file:///frame-cost.html#") + rate + "," + mode;
  return run_bare_webview(kPage, uri.c_str(), "frame-cost");
}
