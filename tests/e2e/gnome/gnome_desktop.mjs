// The GNOME desktop a dictation meets in the GNOME kind of the test desktop (real GNOME Shell,
// headless, scripts/sessions/gnome.sh): keys as a keyboard sends them through GNOME's remote
// desktop, GNOME's custom keyboard shortcuts, the portal's consent dialog, a native Wayland
// text field, the clipboard of XWayland and screenshots taken by GNOME Shell.
import { spawn, execFile } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { artifacts } from "../support/app.mjs";
import { descendants, sleep } from "../support/desktop.mjs";
import { spawnTextField } from "../support/wayland_text_field.mjs";

const run = promisify(execFile);
const launcher = process.env.SONORIX_BINARY;
const textTarget = process.env.SONORIX_WAYLAND_TEXT_TARGET;

// Keys as a keyboard sends them, with wtype's arguments; resolves once they were sent.
export const keys = (...args) => run(process.env.SONORIX_INJECT_KEYS, args);

// Control+Space, the hotkey, pressed and released. GNOME's custom shortcuts report no release
// and run their command again while the keys are held, so Sonorix takes a toggle that comes
// within GNOME's key-repeat delay and a margin (150 ms) of the last one it counted for a repeat:
// like a person, the tests press again only once that time has passed.
let hotkeyReleased = 0;
let repeatDelayMs = null;
export async function pressHotkey({ holdMs = 0 } = {}) {
  // gsettings answers "uint32 500"
  repeatDelayMs ??= Number(
    (await gsettings("get", "org.gnome.desktop.peripherals.keyboard", "delay")).split(" ").at(-1),
  );
  await sleep(hotkeyReleased + repeatDelayMs + 200 - Date.now());
  const space = holdMs ? ["-P", "space", "-s", String(holdMs), "-p", "space"] : ["-k", "space"];
  try {
    await keys("-M", "ctrl", ...space, "-m", "ctrl");
  } finally {
    hotkeyReleased = Date.now();
  }
}

// Answers the portal's "Remote desktop" dialog, "share" or "cancel", as a user would with the
// keyboard. The dialog must have the focus.
export const answerConsent = (answer) => run(process.env.SONORIX_ANSWER_CONSENT, [answer]);

// The control command a shortcut runs, called directly.
export const control = (option) => run(launcher, [option]);

// A screenshot of the whole screen into test-artifacts/<name>.png; returns its path.
export async function screenshot(name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, `${name}.png`);
  await run(process.env.SONORIX_SCREENSHOT, [path]);
  return path;
}

// The mean brightness (0 to 1) of a region of a screenshot.
export async function brightness(path, { x, y, width, height }) {
  const { stdout } = await run("convert", [
    path,
    ...["-crop", `${width}x${height}+${x}+${y}`, "-colorspace", "Gray"],
    ...["-format", "%[fx:mean]", "info:"],
  ]);
  return Number(stdout);
}

// Ends the app started under WebKitWebDriver and waits until its process is gone, so that the
// next start is a first one and not handed to the running copy.
export async function stopApplication(app) {
  const core = descendants(app.driverProcess.pid).find((p) => p.comm === "sonorix-app");
  await app.stop();
  if (!core) return;
  await until(() => {
    try {
      process.kill(core.pid, 0);
      return false;
    } catch {
      return true;
    }
  }, "the end of Sonorix's process");
}

// Waits until `condition()` holds, every 20 ms; fails with `what` after `timeoutMs`.
export async function until(condition, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} did not happen within ${timeoutMs} ms`);
    await sleep(20);
  }
}

// Waits until the overlay's main button offers a new recording: the dictation before it is over,
// its paste included (a toggle while the text is pasted and the clipboard given back is dropped).
export function waitForDictationEnd(app, timeoutMs = 20000) {
  return app.waitFor(
    `const button = document.querySelector('button[aria-label="Start recording"]');
     return !!button && !button.disabled;`,
    timeoutMs,
  );
}

// A native Wayland GTK text field that GNOME gave the keyboard focus (see spawnTextField: GNOME
// tells other programs nothing of the focus, so the field reports it with its times).
export async function startTextField() {
  const field = spawnTextField(textTarget);
  await field.waitForFocus("in", 0).catch(async (error) => {
    await field.close();
    throw error;
  });
  return field;
}

// The X11 clipboard of GNOME's XWayland, which GNOME hands to Wayland programs. xclip keeps
// serving the text in the background until another program takes the clipboard.
export async function setClipboard(text) {
  const child = spawn("xclip", ["-selection", "clipboard"], {
    stdio: ["pipe", "ignore", "ignore"],
  });
  child.stdin.end(text);
  await until(async () => (await clipboard()) === text, "the clipboard's new text");
}

export async function clipboard() {
  try {
    const { stdout } = await run("xclip", ["-o", "-selection", "clipboard"], { timeout: 3000 });
    return stdout;
  } catch {
    return null;
  }
}

// GNOME's custom keyboard shortcuts (what Settings → Keyboard → Custom Shortcuts lists).
const MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys";
const CUSTOM_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// A string in GVariant's text form ('…' or "…" with backslash escapes).
function gvariantString(textForm) {
  const body = textForm.trim().slice(1, -1);
  return body.replace(/\\(.)/g, "$1");
}

// A string in GVariant's text form, as gsettings takes it.
const gvariantText = (text) => `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;

async function gsettings(...args) {
  const { stdout } = await run("gsettings", args);
  return stdout.trim();
}

export async function customShortcuts() {
  const list = await gsettings("get", MEDIA_KEYS, "custom-keybindings");
  const paths = [...list.matchAll(/'([^']*)'/g)].map((match) => match[1]);
  const shortcuts = [];
  for (const path of paths) {
    const schema = `${MEDIA_KEYS}.custom-keybinding:${path}`;
    const entry = { path };
    for (const key of ["name", "command", "binding"])
      entry[key] = gvariantString(await gsettings("get", schema, key));
    shortcuts.push(entry);
  }
  return shortcuts;
}

// Adds a custom shortcut as GNOME's keyboard settings would; resolves once GNOME holds its keys.
export async function addCustomShortcut(id, { name, command, binding }) {
  const path = `${CUSTOM_PATH}${id}/`;
  const schema = `${MEDIA_KEYS}.custom-keybinding:${path}`;
  const paths = (await customShortcuts()).map((shortcut) => shortcut.path);
  await shortcutsGrabbed(async () => {
    await gsettings("set", schema, "name", gvariantText(name));
    await gsettings("set", schema, "command", gvariantText(command));
    await gsettings("set", schema, "binding", gvariantText(binding));
    if (!paths.includes(path))
      await gsettings(
        "set",
        MEDIA_KEYS,
        "custom-keybindings",
        `[${[...paths, path].map((p) => `'${p}'`).join(", ")}]`,
      );
  });
}

export async function removeCustomShortcuts() {
  await gsettings("set", MEDIA_KEYS, "custom-keybindings", "[]");
}

// Runs `change` (which alters the custom shortcuts) and resolves once GNOME Shell answered the
// media-keys daemon's request to hold the new keys: only then do they reach the command.
export async function shortcutsGrabbed(change, timeoutMs = 5000) {
  const bus = watchBus([
    "type='method_call',interface='org.gnome.Shell',member='GrabAccelerators'",
    "type='method_call',interface='org.gnome.Shell',member='GrabAccelerator'",
    "type='method_return',sender='org.gnome.Shell'",
  ]);
  try {
    await bus.ready;
    await change();
    const grab = await bus.waitFor((m) => /^GrabAccelerators?$/.test(m.member), timeoutMs);
    await bus.waitFor(
      (m) =>
        m.type === "method return" &&
        m.destination === grab.sender &&
        m.replySerial === grab.serial,
      timeoutMs,
    );
  } finally {
    bus.stop();
  }
}

// Messages of the session bus that match `rules`, as dbus-monitor sees them: { type ("signal",
// "method call", "method return", "error"), time (ms since the epoch), sender, destination,
// serial, replySerial, path, interface, member, body (dbus-monitor's text of the arguments) }.
export function watchBus(rules) {
  const monitor = spawn("dbus-monitor", ["--session", "--monitor", ...rules], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const messages = [];
  let buffer = "";
  let current = null;
  const header =
    /^(signal|method call|method return|error) time=([\d.]+) sender=(\S+) -> destination=(\S+)(?: serial=(\d+))?(?: reply_serial=(\d+))?(?: path=([^;]+); interface=([^;]+); member=(\S+))?/;
  let readyResolve;
  const ready = new Promise((resolve) => (readyResolve = resolve));
  monitor.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      const match = header.exec(line);
      if (match) {
        const [, type, time, sender, destination, serial, replySerial, path, iface, member] = match;
        current = {
          type,
          time: Number(time) * 1000,
          sender,
          destination,
          serial: serial && Number(serial),
          replySerial: replySerial && Number(replySerial),
          path,
          interface: iface,
          member,
          body: "",
        };
        messages.push(current);
        // dbus-monitor's own greeting from the bus: it now sees everything that matches.
        if (member === "NameAcquired" || member === "NameLost") readyResolve();
      } else if (current) {
        current.body += `${line.trim()}\n`;
      }
    }
  });
  return {
    messages,
    ready: Promise.race([ready, sleep(1000)]),
    // The first message from index `since` on that `predicate` accepts.
    waitFor(predicate, timeoutMs = 15000, since = 0) {
      return until(() => messages.slice(since).find(predicate), "the bus message", timeoutMs);
    },
    stop: () => monitor.kill(),
  };
}

// Where an X11 window of XWayland stands, by its exact name: { id, x, y, width, height }.
export async function x11Window(name) {
  const { stdout } = await run("xwininfo", ["-name", name]);
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(stdout)[1]);
  return {
    id: Number(/Window id: (0x[0-9a-f]+)/.exec(stdout)[1]),
    x: field("Absolute upper-left X"),
    y: field("Absolute upper-left Y"),
    width: field("Width"),
    height: field("Height"),
  };
}

// The X11 window GNOME reports as active on XWayland (0 while a Wayland window has the focus).
export async function activeX11Window() {
  const { stdout } = await run("xprop", ["-root", "-notype", "_NET_ACTIVE_WINDOW"]);
  return Number(/(0x[0-9a-f]+)/.exec(stdout)?.[1] ?? 0);
}
