// A bare WebKitGTK window (drawn in software, as the app's) whose page repeats one kind of work
// every 150 ms, to tell what the web process keeps from what it gives back:
//   idle               nothing
//   script-animations  Element.animate() on the opacity and the scale of one box
//   css-transitions    the same change by CSS transitions
//   add-remove         24 small elements added, then removed
//   bar-elements       a level meter of 24 elements: their heights and opacities changed on
//                      every step, the meter hidden and shown every 10 steps
//   bar-canvas         the same meter drawn on one canvas
// bench/e2e/webview_retention.mjs runs each and prints the web process's growth.
#include <string>

#include "bare_webview.h"

namespace {

constexpr const char* kPage = R"(<!doctype html><body style="margin:0;background:#222">
<div id=box style="width:30px;height:30px;background:#f00;transition:opacity .15s,scale .15s"></div>
<div id=strip></div>
<div id=meter style="display:flex;align-items:center;gap:3px;height:24px"></div>
<canvas id=canvas width=141 height=24></canvas>
<script>
const work = location.hash.slice(1);
const box = document.getElementById("box");
const strip = document.getElementById("strip");
const meter = document.getElementById("meter");
const canvas = document.getElementById("canvas");
for (let i = 0; i < 24; i++) meter.appendChild(document.createElement("div")).className = "bar";
document.head.appendChild(document.createElement("style")).textContent =
  ".bar{width:3px;border-radius:9999px;background:linear-gradient(to top,#ad46ff,#51a2ff)}" +
  "[hidden]{display:none!important}";
// The app's meter makes one gradient per bar height and keeps it.
const gradients = new Map();
const gradientFor = (context, height) => {
  if (!gradients.has(height)) {
    const gradient = context.createLinearGradient(0, 12 + height / 2, 0, 12 - height / 2);
    gradient.addColorStop(0, "#ad46ff");
    gradient.addColorStop(1, "#51a2ff");
    gradients.set(height, gradient);
  }
  return gradients.get(height);
};
let on = false;
let step = 0;
const level = (i) => ((step * 7 + i * 3) % 20) / 20;
setInterval(() => {
  on = !on;
  step++;
  const toggled = step % 10 === 0;
  if (work === "script-animations") {
    box.animate([{ opacity: on ? 0 : 1, scale: on ? 0 : 1 }, { opacity: on ? 1 : 0, scale: on ? 1 : 0 }],
                { duration: 100, fill: "forwards" });
  } else if (work === "css-transitions") {
    box.style.opacity = on ? "1" : "0";
    box.style.scale = on ? "1" : "0";
  } else if (work === "add-remove") {
    strip.innerHTML = on ? '<div style="display:inline-block;width:3px;height:9px;background:#8cf"></div>'.repeat(24) : "";
  } else if (work === "bar-elements") {
    [...meter.children].forEach((bar, i) => {
      bar.style.height = (100 * Math.max(0.08, level(i))).toFixed(1) + "%";
      bar.style.opacity = (0.7 + 0.3 * level(i)).toFixed(3);
    });
    if (toggled) meter.hidden = !meter.hidden;
  } else if (work === "bar-canvas") {
    const context = canvas.getContext("2d");
    context.clearRect(0, 0, 141, 24);
    for (let i = 0; i < 24; i++) {
      const height = Math.round(4 * 24 * Math.max(0.08, level(i))) / 4;
      context.globalAlpha = 0.7 + 0.3 * level(i);
      context.fillStyle = gradientFor(context, height);
      context.beginPath();
      context.roundRect(i * 6, 12 - height / 2, 3, height, 1.5);
      context.fill();
    }
    if (toggled) canvas.hidden = !canvas.hidden;
  }
}, 150);
</script>)";

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string uri = std::string("file:///retention.html#") + (argc > 1 ? argv[1] : "idle");
  return run_bare_webview(kPage, uri.c_str(), "retention");
}
