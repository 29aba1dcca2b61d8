// The Plasma desktop a dictation meets in the KDE kind of the test desktop (real KWin 5.27 with
// the desktop portal and KDE's backend): the keys sent through KWin's fake input, the portal's
// shortcuts held by KWin's kglobalaccel, a native Wayland text field, the Wayland clipboard and
// screenshots of the whole screen.
import { spawn, execFile } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { artifacts } from "../support/app.mjs";
import { descendants, sleep } from "../support/desktop.mjs";
import { brightness, clipboard, setClipboard } from "../wayland/wayland_desktop.mjs";

// Wayland's clipboard and the screenshots' pixels are the same as under sway.
export { brightness, clipboard, setClipboard };

const run = promisify(execFile);
const launcher = process.env.SONORIX_BINARY;
const textTarget = process.env.SONORIX_WAYLAND_TEXT_TARGET;

// Keys as a keyboard sends them, through KWin's fake input: `wtype` arguments.
export const keys = (...args) => run(process.env.SONORIX_INJECT_KEYS, args);
export const CONTROL_SPACE = ["-M", "ctrl", "-k", "space", "-m", "ctrl"];

// The control command a shortcut runs, called directly.
export const control = (option) => run(launcher, [option]);

// Every text the clipboard holds from now on, as data-control reports each change; the first is
// what it holds when the watch starts.
export async function watchClipboard() {
  const child = spawn("wl-paste", ["--watch", "sh", "-c", "cat; printf '\\0'"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const texts = () => output.split("\0").slice(0, -1);
  for (let i = 0; i < 100 && texts().length === 0; i++) await sleep(50);
  return { texts, stop: () => child.kill() };
}

// The clipboard's text once it is `expected`, or what it holds after `timeoutMs`.
export async function waitForClipboard(expected, timeoutMs = 5000) {
  let now = clipboard();
  for (let waited = 0; waited < timeoutMs && now !== expected; waited += 100) {
    await sleep(100);
    now = clipboard();
  }
  return now;
}

// A screenshot of the whole screen into test-artifacts/<name>.png; returns its path.
export async function screenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, `${name}.png`);
  await run(process.env.SONORIX_SCREENSHOT, [path]);
  return path;
}

// Ends the application that `app` drives with SIGTERM, as a logout does, and waits until it has.
export async function endApplication(app) {
  const core = descendants(app.driverProcess.pid).find(({ comm }) => comm === "sonorix-app");
  if (!core) throw new Error("no sonorix-app below the web driver");
  process.kill(core.pid, "SIGTERM");
  for (let i = 0; i < 100; i++) {
    try {
      process.kill(core.pid, 0);
    } catch {
      return;
    }
    await sleep(50);
  }
  throw new Error("Sonorix did not end within 5 s of SIGTERM");
}

// The field's text as the program writes it (g_strescape: C escapes, other bytes in octal).
function unescape(escaped) {
  const bytes = [];
  const named = { n: 10, t: 9, r: 13, b: 8, f: 12, v: 11, '"': 34, "\\": 92 };
  for (let i = 0; i < escaped.length; i++) {
    if (escaped[i] !== "\\") {
      bytes.push(escaped.charCodeAt(i));
    } else if (/[0-7]/.test(escaped[i + 1])) {
      bytes.push(parseInt(escaped.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(named[escaped[i + 1]] ?? escaped.charCodeAt(i + 1));
      i += 1;
    }
  }
  return Buffer.from(bytes).toString("utf8");
}

// A native Wayland GTK text field that KWin has given the keyboard focus, maximized with KWin's
// own Meta+Page Up so that the overlay stands over it. KWin tells other programs nothing about
// the focus, so the field reports it: `focusChanges` lists each "in" and "out" since it started,
// `text()` is what it holds now, `keysSeen` the keys it received.
export async function startTextField() {
  const child = spawn(textTarget, ["entry"], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  const keysSeen = [];
  const focusChanges = [];
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (line.startsWith("text:")) text = unescape(line.slice(5));
      if (line.startsWith("key:")) keysSeen.push(line.split(":")[1]);
      if (line.startsWith("focus:")) focusChanges.push(line.slice(6));
    }
  });
  const fail = (why) => {
    child.kill();
    throw new Error(why);
  };
  for (let i = 0; i < 100 && focusChanges.at(-1) !== "in"; i++) await sleep(50);
  if (focusChanges.at(-1) !== "in") fail("the text field never got the focus");
  await keys("-M", "super", "-k", "Prior", "-m", "super");
  // Maximized, the white field reaches the top left corner of the black desktop.
  const corner = { x: 20, y: 20, width: 1, height: 1 };
  const maximized = async () => (await brightness(await screenshot("kde-field"), corner)) > 0.9;
  for (let i = 0; i < 40 && !(await maximized()); i++) await sleep(50);
  if (!(await maximized())) fail("KWin did not maximize the text field");
  return {
    text: () => text,
    keysSeen,
    focusChanges,
    async waitForText(expected, timeoutMs = 5000) {
      for (let waited = 0; waited < timeoutMs && text !== expected; waited += 50) await sleep(50);
      return text;
    },
    // Resolves once the program has ended and its window is gone.
    close() {
      if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.kill();
      return ended;
    },
  };
}

// Qt's key codes, as kglobalaccel stores a shortcut.
const QT = { ctrl: 0x04000000, alt: 0x08000000, space: 0x20, x: 0x58 };
export const CTRL_SPACE = QT.ctrl | QT.space;
export const CTRL_ALT_X = QT.ctrl | QT.alt | QT.x;

function kglobalaccel(objectPath, method, ...args) {
  return run("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.kde.kglobalaccel",
    "--object-path",
    objectPath,
    "--method",
    method,
    ...args,
  ]).then(({ stdout }) => stdout);
}

// The kglobalaccel component whose "dictate" shortcut holds `key`, or null: KDE's portal backend
// makes one component per session of a program without an app id, named after the session.
export async function dictationComponent(key) {
  const found = await kglobalaccel(
    "/kglobalaccel",
    "org.kde.KGlobalAccel.getGlobalShortcutsByKey",
    String(key),
  );
  return /\('dictate', '[^']*', '([^']+)'/.exec(found)?.[1] ?? null;
}

// Gives an action of a component the keys `keys` (none for []), as System Settings → Shortcuts
// does: the program is told through the portal's ShortcutsChanged.
export function setShortcut(component, action, keys) {
  return kglobalaccel(
    "/kglobalaccel",
    "org.kde.KGlobalAccel.setForeignShortcut",
    `['${component}', '${action}', '${component}', '${action}']`,
    keys.length ? `[${keys.join(", ")}]` : "@ai []",
  );
}
