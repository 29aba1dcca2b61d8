// A bare WebKitGTK window (drawn in software, as the app's) whose page changes the opacity of one
// 2×2-pixel box a given number of times a second (none with 0), to tell what one drawing of a
// page costs however small the change. bench/e2e/webview_frame_cost.mjs runs it at a few rates.
#include <string>

#include "bare_webview.h"

namespace {

constexpr const char* kPage = R"(<!doctype html><body style="margin:0;background:#222">
<div id=box style="width:2px;height:2px;background:#fff"></div>
<script>
const perSecond = Number(location.hash.slice(1));
let on = false;
if (perSecond > 0)
  setInterval(() => {
    on = !on;
    document.getElementById("box").style.opacity = on ? "1" : "0.5";
  }, 1000 / perSecond);
</script>)";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string uri = std::string("file:///frame-cost.html#") + (argc > 1 ? argv[1] : "0");
  return run_bare_webview(kPage, uri.c_str(), "frame-cost");
}
