// What the X server and the window manager say about the windows of the X11 desktop: which
// window is Sonorix's, whether it accepts the keyboard, where it stands and what covers what.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { sleep } from "./desktop.mjs";

const run = promisify(execFile);

async function output(program, args) {
  const { stdout } = await run(program, args);
  return stdout;
}

const isViewable = async (id) =>
  /Map State: IsViewable/.test(await output("xwininfo", ["-id", String(id)]).catch(() => ""));

/** The id of Sonorix's shown window ("Sonorix", managed by the window manager), or null. */
export async function sonorixWindow() {
  const found = await output("xdotool", ["search", "--name", "^Sonorix$"]).catch(() => "");
  const managed = await stackingOrder();
  for (const id of found.trim().split("\n").filter(Boolean).map(Number))
    if (managed.includes(id) && (await isViewable(id))) return id;
  return null;
}

/** Whether the window's WM_HINTS let the window manager give it the keyboard focus. */
export async function acceptsFocus(id) {
  const hints = await output("xprop", ["-id", String(id), "WM_HINTS"]);
  return !/accepts input or input focus: False/.test(hints);
}

/** The window's place and size on the screen, in pixels. */
export async function geometry(id) {
  const shell = await output("xdotool", ["getwindowgeometry", "--shell", String(id)]);
  const value = (name) => Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(shell)[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

/** The part of the screen that windows may cover (the window manager's _NET_WORKAREA). */
export async function workArea() {
  const text = await output("xprop", ["-root", "_NET_WORKAREA"]);
  const [x, y, width, height] = text
    .split("=")[1]
    .split(",")
    .map((n) => Number(n.trim()));
  return { x, y, width, height };
}

/** The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING). */
export async function stackingOrder() {
  const text = await output("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]);
  return (text.split("#")[1] ?? "")
    .split(",")
    .map((hex) => Number.parseInt(hex.trim(), 16))
    .filter((id) => !Number.isNaN(id));
}

/** Whether window `upper` stands above window `lower`. */
export async function isAbove(upper, lower) {
  const order = await stackingOrder();
  const [at, below] = [order.indexOf(Number(upper)), order.indexOf(Number(lower))];
  if (at < 0 || below < 0) throw new Error(`${upper} or ${lower} is not in ${order.join(" ")}`);
  return at > below;
}

/** Waits until `check()` is true; fails with `what` when it never becomes so. */
export async function eventually(check, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(50);
  }
  throw new Error(`never happened: ${what}`);
}

/** Whether the window is in the window manager's always-on-top band. */
export async function keptAbove(id) {
  const state = await output("xprop", ["-id", String(id), "_NET_WM_STATE"]);
  return state.includes("_NET_WM_STATE_ABOVE");
}

/** Clicks with the real pointer at the middle of a page element of Sonorix's window. */
export async function clickWithPointer(app, element, windowId) {
  const rect = await app.driver.executeScript(
    "const r = arguments[0].getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };",
    element,
  );
  const at = await geometry(windowId);
  await run("xdotool", [
    "mousemove",
    String(Math.round(at.x + rect.x)),
    String(Math.round(at.y + rect.y)),
    "click",
    "1",
  ]);
}

/** Saves the whole screen as <folder>/<name>.png. */
export function screenshotScreen(folder, name) {
  return run("import", ["-window", "root", `${folder}/${name}.png`]);
}

/** Where the overlay belongs: centred across the bottom of the screen, a little above its edge. */
export async function overlayPlace() {
  const area = await workArea();
  return {
    x: area.x + Math.trunc((area.width - 400) / 2),
    y: area.y + area.height - 95 - 48,
    width: 400,
    height: 95,
  };
}

/** Waits until the overlay shows at its own place, refusing the keyboard; yields its id. */
export async function overlayAtItsPlace() {
  const overlay = await eventually(sonorixWindow, "the overlay shown");
  assert.equal(await acceptsFocus(overlay), false, "the overlay refuses the keyboard");
  const place = await overlayPlace();
  let seen;
  await eventually(async () => {
    seen = await geometry(overlay);
    return JSON.stringify(seen) === JSON.stringify(place);
  }, "the overlay at its place").catch(() => assert.deepEqual(seen, place));
  return overlay;
}
