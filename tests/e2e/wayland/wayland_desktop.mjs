// The Wayland desktop a dictation meets in the Wayland kind of the test desktop (headless sway):
// the keys sent through a virtual keyboard, sway's key bindings, a native Wayland text field,
// the Wayland clipboard and screenshots of the whole output.
import { spawn, execFile, execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { artifacts } from "../support/app.mjs";
import { sleep } from "../support/desktop.mjs";
import { spawnTextField } from "../support/wayland_text_field.mjs";

const run = promisify(execFile);
const launcher = process.env.SONORIX_BINARY;
const textTarget = process.env.SONORIX_WAYLAND_TEXT_TARGET;
export const TARGET_APP = "sonorix-text-target";

export const sway = (...command) => run("swaymsg", command);

// Keys through a virtual keyboard, as a physical keyboard reaches sway: `wtype` arguments.
export const keys = (...args) => run("wtype", args);

// The control command a binding runs, called directly.
export const control = (option) => run(launcher, [option]);

// Asks the running application to end with SIGTERM and waits until it has.
export async function endApplication() {
  await run("pkill", ["-TERM", "-x", "sonorix-app"]);
  for (let i = 0; i < 100; i++) {
    try {
      await run("pgrep", ["-x", "sonorix-app"]);
    } catch {
      return;
    }
    await sleep(50);
  }
  throw new Error("Sonorix did not end within 5 s of SIGTERM");
}

// A second start of Sonorix: the running copy brings its settings forward.
export const startAgain = () => run(launcher, []);

// The focused window's app_id (native Wayland windows), or null when none has the focus.
export async function focusedApp() {
  const { stdout } = await sway("-t", "get_tree");
  const walk = (node) => {
    if (node.focused) return node;
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) {
      const found = walk(child);
      if (found) return found;
    }
    return null;
  };
  return walk(JSON.parse(stdout))?.app_id ?? null;
}

// Every window sway manages, by name: layer surfaces (the overlay) are not among them.
export async function windowNames() {
  const { stdout } = await sway("-t", "get_tree");
  const names = [];
  const walk = (node) => {
    if (node.type === "con" || node.type === "floating_con") names.push(node.name);
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
  };
  walk(JSON.parse(stdout));
  return names;
}

// A native Wayland GTK text field with the keyboard focus; `text()` is what it holds now.
export async function startTextField() {
  const field = spawnTextField(textTarget);
  // sway focuses a new window at once; the program hears of it only once a keyboard exists.
  for (let i = 0; i < 100 && (await focusedApp()) !== TARGET_APP; i++) await sleep(50);
  if ((await focusedApp()) !== TARGET_APP) {
    await field.close();
    throw new Error("the text field never got the focus");
  }
  return field;
}

// wl-copy leaves a copy of itself serving the text until another program takes the clipboard:
// that copy must not hold this process's pipes.
export function setClipboard(text) {
  const child = spawn("wl-copy", [text], { stdio: "ignore" });
  return new Promise((resolve) => child.on("exit", resolve));
}

export function clipboard() {
  try {
    return execFileSync("wl-paste", ["-n"], { encoding: "utf8", timeout: 3000 });
  } catch {
    return null;
  }
}

// A screenshot of the whole output into test-artifacts/<name>.png; returns its path.
export async function screenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, `${name}.png`);
  await run("grim", [path]);
  return path;
}

// The mean brightness (0 to 1) of a region of a screenshot.
export async function brightness(path, { x, y, width, height }) {
  const { stdout } = await run("convert", [
    path,
    "-crop",
    `${width}x${height}+${x}+${y}`,
    "-colorspace",
    "Gray",
    "-format",
    "%[fx:mean]",
    "info:",
  ]);
  return Number(stdout);
}
