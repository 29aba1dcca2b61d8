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
import { spawnTextField } from "../support/wayland_text_field.mjs";
import { brightness, clipboard, setClipboard } from "../wayland/wayland_desktop.mjs";

// Wayland's clipboard and the screenshots' pixels are the same as under sway.
export { brightness, clipboard, setClipboard };

const run = promisify(execFile);
const launcher = process.env.SONORIX_BINARY;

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

// A native Wayland GTK text field that KWin has given the keyboard focus, maximized with KWin's
// own Meta+Page Up so that the overlay stands over it. KWin tells other programs nothing about
// the focus, so the field reports it (`focus`).
export async function startTextField() {
  const field = spawnTextField();
  const fail = async (why) => {
    await field.close();
    throw new Error(why);
  };
  for (let i = 0; i < 100 && !field.hasFocus(); i++) await sleep(50);
  if (!field.hasFocus()) await fail("the text field never got the focus");
  await keys("-M", "super", "-k", "Prior", "-m", "super");
  // Maximized, the white field reaches the top left corner of the black desktop.
  const corner = { x: 20, y: 20, width: 1, height: 1 };
  const maximized = async () => (await brightness(await screenshot("kde-field"), corner)) > 0.9;
  for (let i = 0; i < 40 && !(await maximized()); i++) await sleep(50);
  if (!(await maximized())) await fail("KWin did not maximize the text field");
  return field;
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
