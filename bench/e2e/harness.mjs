// Pieces shared by the whole-application harnesses: processes and their CPU and memory from
// /proc, the XTest key presser, a configured app, speech for the microphone, a text field to
// dictate into, the speakers' monitor, and the figures' statistics.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { descendants, listenToSpeakers } from "../../tests/e2e/support/desktop.mjs";

// The speakers' listener and the process tree are the end-to-end tests' own.
export { descendants, listenToSpeakers };

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
 * One XTest key presser for all presses, so no process start-up is part of the figures;
 * `press` resolves with the wall-clock time (ms) at which the press reached the X server.
 */
export function startKeyPresser(path = process.env.SONORIX_KEY_PRESSER) {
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

/** A GTK text field with the focus that reports each change: `{ changes, close }`. */
export async function startTextTarget(title = "Latency Target") {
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
  if (process.env.SONORIX_SESSION_KIND !== "wayland")
    spawn("xdotool", ["search", "--sync", "--name", `^${title}$`, "windowactivate", "--sync"]);
  await sleep(700);
  return { changes, close: () => target.kill() };
}
