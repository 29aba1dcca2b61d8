// Pieces shared by the whole-application harnesses: processes and their CPU and memory from
// /proc, a key presser for each kind of test desktop, a configured app, speech for the
// microphone, a text field to dictate into, the speakers' monitor, and the figures' statistics.
import { execFile, execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { createConnection } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { descendants, listenToSpeakers } from "../../tests/e2e/support/desktop.mjs";

// The speakers' listener and the process tree are the end-to-end tests' own.
export { descendants, listenToSpeakers };

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const run = promisify(execFile);

// --- statistics ----------------------------------------------------------------------------

const sorted = (values) => [...values].sort((a, b) => a - b);
export const median = (values) => sorted(values)[Math.floor(values.length / 2)];
export const p95 = (values) =>
  sorted(values)[Math.min(values.length - 1, Math.ceil(values.length * 0.95) - 1)];

// --- processes -------------------------------------------------------------------------------

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

/** utime + stime of a process, in clock ticks (0 once it is gone). */
export function cpuTicks(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

/**
 * A process's memory in KiB, from one read of its rollup: `pss` (shared pages split among the
 * processes that map them, so it moves when another WebKit program starts or ends) and `anon`
 * (the heaps and stacks it wrote, which no other program moves).
 */
export function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
  return { pss: field("Pss"), anon: field("Anonymous") };
}

/** A process and everything below it. */
// The application and its web view's processes, found under the WebDriver process.
export function sonorixProcesses(driverPid) {
  const rows = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/));
  const found = {};
  const walk = (parent) => {
    for (const [pid, ppid, comm] of rows)
      if (Number(ppid) === parent) {
        if (/sonorix|WebKit/.test(comm)) found[comm] = Number(pid);
        walk(Number(pid));
      }
  };
  walk(driverPid);
  return found;
}

export const mib = (kib) => (kib / 1024).toFixed(1);

export const processTree = (pid, comm) => [{ pid, comm }, ...descendants(pid)];

/** CPU of each process over `seconds`, in percent of one core, and their total. */
export async function cpuShare(processes, seconds) {
  const before = processes.map((p) => cpuTicks(p.pid));
  await sleep(seconds * 1000);
  const shares = processes.map(
    (p, i) => ((cpuTicks(p.pid) - before[i]) / ticksPerSecond / seconds) * 100,
  );
  return { shares, total: shares.reduce((a, b) => a + b, 0) };
}

// --- keys ------------------------------------------------------------------------------------

/**
 * One key presser for all presses, for the kind of the headless desktop the bench runs in:
 * `press("ctrl+space")` (or "ctrl+a", "BackSpace") sends the presses, holds them 15 ms as a tap
 * does, releases them, and resolves with the wall-clock time (ms since the epoch) at which the
 * last press — the one a hotkey fires on — was sent to the display server: written to its
 * socket, or seen on the bus on its way there. What follows that moment is the display server's
 * and the desktop's work, as for a keyboard's key. On each desktop:
 *  - X11: the XTest presses of `path` (SONORIX_KEY_PRESSER, key_presser), flushed to the server.
 *  - sway: the Wayland virtual keyboard of `path` (wl_key_presser), made once; the moment just
 *    before the last press is written.
 *  - KDE Plasma: the session's injector (SONORIX_INJECT_KEYS, KWin's fake input), one process a
 *    tap; its -t stamps the press when it was flushed to KWin's socket. The process's start
 *    lies before the stamp, its end after it.
 *  - GNOME: the session's helper (SONORIX_GNOME_HELPER), asked over its socket; the time at
 *    which dbus-monitor sees the helper's NotifyKeyboardKeycode call for the press pass the
 *    session bus on its way to mutter (GNOME's own remote desktop), a fraction of a millisecond
 *    after the helper sent it; the helper's work on the request lies before it.
 */
export function startKeyPresser(path = process.env.SONORIX_KEY_PRESSER) {
  const kind = process.env.SONORIX_SESSION_KIND;
  if (kind === "gnome") return gnomeKeyPresser();
  if (kind === "kde") return kwinKeyPresser();
  if (!path || !existsSync(path)) throw new Error(`no key presser at ${path}`);
  const presser = spawn(path, [], { stdio: ["pipe", "pipe", "inherit"] });
  const pressTimes = [];
  let waiting = null;
  presser.stdout.on("data", (chunk) => {
    for (const line of chunk.toString().trim().split("\n")) pressTimes.push(Number(line));
    waiting?.();
  });
  return {
    async press(keys) {
      const count = pressTimes.length;
      presser.stdin.write(`${keys}\n`);
      while (pressTimes.length === count) await new Promise((resolve) => (waiting = resolve));
      return pressTimes.at(-1);
    },
    close: () => presser.stdin.end(),
  };
}

/**
 * A tap of "ctrl+space" in wtype's arguments, with `stamp` before the last press:
 * -M ctrl STAMP -P space -s 15 -p space -m ctrl.
 */
function tapArguments(combo, stamp = []) {
  const parts = combo.split("+");
  const key = parts.pop();
  return [
    ...parts.flatMap((modifier) => ["-M", modifier]),
    ...[...stamp, "-P", key, "-s", "15", "-p", key],
    ...parts.reverse().flatMap((modifier) => ["-m", modifier]),
  ];
}

function kwinKeyPresser() {
  const injector = process.env.SONORIX_INJECT_KEYS;
  return {
    async press(combo) {
      const { stdout } = await run(injector, tapArguments(combo, ["-t"]));
      return Number(stdout.trim());
    },
    close() {},
  };
}

/** One request to the GNOME session's helper; resolves once it has done it. */
function askGnomeHelper(request) {
  return new Promise((resolve, reject) => {
    const connection = createConnection(process.env.SONORIX_GNOME_HELPER);
    let answer = "";
    connection.on("connect", () => connection.write(`${JSON.stringify(request)}\n`));
    connection.on("data", (chunk) => (answer += chunk));
    connection.on("error", reject);
    connection.on("close", () =>
      answer.trim() === "ok" ? resolve() : reject(new Error(`GNOME helper: ${answer.trim()}`)),
    );
  });
}

// The evdev codes of the keys the benches press on GNOME, as the helper sends them.
const EVDEV_CODES = { space: 57, a: 30, BackSpace: 14 };

function gnomeKeyPresser() {
  // The GNOME suite's bus watch; loaded only here, in a GNOME session.
  const watching = import("../../tests/e2e/gnome/gnome_desktop.mjs").then(async ({ watchBus }) => {
    const bus = watchBus([
      "type='method_call',interface='org.gnome.Mutter.RemoteDesktop.Session',member='NotifyKeyboardKeycode'",
    ]);
    await bus.ready;
    return bus;
  });
  return {
    async press(combo) {
      const key = combo.split("+").at(-1);
      const code = EVDEV_CODES[key];
      if (code === undefined) throw new Error(`no evdev code known here for ${key}`);
      const bus = await watching;
      const since = bus.messages.length;
      await askGnomeHelper({ command: "keys", args: tapArguments(combo) });
      const press = await bus.waitFor(
        (m) =>
          m.type === "method call" &&
          m.member === "NotifyKeyboardKeycode" &&
          m.body.includes(`uint32 ${code}\n`) &&
          m.body.includes("boolean true"),
        5000,
        since,
      );
      return press.time;
    },
    close: () => watching.then((bus) => bus.stop()),
  };
}

// --- a configured app --------------------------------------------------------------------------

/**
 * Stores a fake key for the local provider and the settings of a finished set-up, then reloads
 * the page so that it starts from them (the overlay, "Ready").
 */
export async function configureForDictation(app, settings = {}) {
  await app.invoke("set_provider_api_key", { name: "custom", key: "sk-test-FAKE-0000" });
  for (const [key, value] of Object.entries({
    hasCompletedOnboarding: true,
    apiProvider: "custom",
    sttModel: "whisper-1",
    ...settings,
  }))
    await app.invoke("plugin:store|set", { path: "settings.json", key, value });
  await app.invoke("plugin:store|save", { path: "settings.json" });
  await app.driver.navigate().refresh();
  await app.waitFor('return !!window.__SONORIX__ && document.body.innerText.includes("Ready")');
}

// --- sound in and out -------------------------------------------------------------------------

/** A spoken sentence as a WAV file at the default microphone's rate. */
export function speechFile() {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-speech-"));
  const raw = join(dir, "raw.wav");
  const speech = join(dir, "speech.wav");
  execFileSync("espeak-ng", [
    "-w",
    raw,
    "hello comma this is a dictation test with a few words of speech period",
  ]);
  execFileSync("sox", [raw, "-r", "44100", "-c", "1", speech]);
  return speech;
}

/** Plays `file` into the default microphone over and over until `stop` is called. */
export function playLooped(file, device = "feed_mono44") {
  let stopped = false;
  let current = null;
  const next = () => {
    if (stopped) return;
    current = spawn("paplay", [`--device=${device}`, file], { stdio: "ignore" });
    current.on("exit", next);
  };
  next();
  return () => {
    stopped = true;
    current?.kill();
  };
}

// --- a text field to dictate into ------------------------------------------------------------

/**
 * A GTK text field with the focus that reports each change: `{ changes, focus, close }`, each
 * change `{ when, text }` (when: wall-clock ms). On X11 and sway it is text_target.py, which
 * stamps each change itself. On GNOME and KDE Plasma it is a native Wayland GTK field
 * (SONORIX_WAYLAND_TEXT_TARGET, wayland_text_target) whose changes are stamped as their lines
 * arrive here; `focus` lists its focus changes ("in", "out"), which those desktops tell no
 * other program.
 */
export async function startTextTarget(title = "Latency Target") {
  const kind = process.env.SONORIX_SESSION_KIND;
  if (kind === "gnome" || kind === "kde") return startWaylandTextTarget();
  const target = spawn(
    "/usr/bin/python3",
    [fileURLToPath(new URL("./text_target.py", import.meta.url)), title],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  const changes = [];
  target.stdout.on("data", (chunk) => {
    for (const line of chunk.toString().trim().split("\n")) {
      const [, when, text] = /^changed (\S+) (.*)$/.exec(line) ?? [];
      if (when) changes.push({ when: Number(when), text: JSON.parse(text) });
    }
  });
  await sleep(1500);
  // A Wayland compositor focuses a new window itself; an X11 window manager is asked to.
  if (kind !== "wayland")
    spawn("xdotool", ["search", "--sync", "--name", `^${title}$`, "windowactivate", "--sync"]);
  await sleep(700);
  return { changes, focus: [], close: () => target.kill() };
}

// The text as wayland_text_target writes it (g_strescape: C escapes, other bytes in octal).
function unescapeText(escaped) {
  const named = { n: 10, t: 9, r: 13, b: 8, f: 12, v: 11 };
  const bytes = [];
  for (let i = 0; i < escaped.length; i++) {
    const octal = /^\\([0-7]{1,3})/.exec(escaped.slice(i));
    if (octal) {
      bytes.push(parseInt(octal[1], 8));
      i += octal[0].length - 1;
    } else if (escaped[i] === "\\") {
      i += 1;
      bytes.push(named[escaped[i]] ?? escaped.charCodeAt(i));
    } else {
      bytes.push(escaped.charCodeAt(i));
    }
  }
  return Buffer.from(bytes).toString("utf8");
}

async function startWaylandTextTarget() {
  const target = spawn(process.env.SONORIX_WAYLAND_TEXT_TARGET, ["entry"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const changes = [];
  const focus = [];
  let buffer = "";
  target.stdout.on("data", (chunk) => {
    const when = Date.now();
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (line.startsWith("text:")) changes.push({ when, text: unescapeText(line.slice(5)) });
      if (line === "focus:in" || line === "focus:out") focus.push(line.slice(6));
    }
  });
  for (let i = 0; i < 300 && focus.at(-1) !== "in"; i++) await sleep(50);
  if (focus.at(-1) !== "in") {
    target.kill();
    throw new Error("the Wayland text field never got the focus");
  }
  await sleep(500);
  return { changes, focus, close: () => target.kill() };
}
