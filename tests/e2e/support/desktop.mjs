// The other programs of the headless desktop that a dictation meets: a text field to type into,
// the keyboard, the microphone, the speakers and the clipboard.
import { spawn, execFile, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Every process below `pid` (the web view's processes below the core), with its name. */
export function descendants(pid) {
  const out = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" });
  const rows = out
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/));
  const found = [];
  const walk = (parent) => {
    for (const [child, ppid, comm] of rows)
      if (Number(ppid) === parent) {
        found.push({ pid: Number(child), comm });
        walk(Number(child));
      }
  };
  walk(pid);
  return found;
}

export function key(...keys) {
  return run("xdotool", ["key", ...keys]);
}

export async function focusedWindowName() {
  const { stdout } = await run("xdotool", ["getwindowfocus", "getwindowname"]);
  return stdout.trim();
}

// xdotool's search fails when a window goes away while it reads the windows' names: it is asked
// again then.
async function searchWindow(title) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await run("xdotool", ["search", "--sync", "--name", `^${title}$`]);
    } catch (error) {
      if (attempt >= 5 || !/BadWindow/.test(String(error.message))) throw error;
      await sleep(100);
    }
  }
}

// A zenity entry that has the focus; `text()` presses Return and yields what it holds.
export async function startTextField(title) {
  const child = spawn("zenity", ["--entry", `--title=${title}`, "--text=Type here"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const { stdout } = await searchWindow(title);
  const id = stdout.trim().split("\n")[0];
  await sleep(300);
  await run("xdotool", ["windowactivate", "--sync", id]);
  await sleep(200);
  return {
    id,
    async text() {
      await run("xdotool", ["windowactivate", "--sync", id]).catch(() => {});
      await key("Return");
      await Promise.race([exited, sleep(5000)]);
      return output.replace(/\n$/, "");
    },
    close() {
      child.kill();
    },
  };
}

// Speech made by espeak-ng, played into the default virtual microphone.
export async function speak(sentence) {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-speech-"));
  const raw = join(dir, "speech.wav");
  const ready = join(dir, "speech-44k.wav");
  await run("espeak-ng", ["-w", raw, sentence]);
  await run("sox", [raw, "-r", "44100", "-c", "1", ready]);
  await run("paplay", ["--device=feed_mono44", ready]);
}

export function setClipboard(text) {
  // xclip keeps serving the selection in the background until another owner takes it.
  const child = spawn("xclip", ["-selection", "clipboard"], {
    stdio: ["pipe", "ignore", "ignore"],
    detached: false,
  });
  child.stdin.end(text);
  return sleep(200);
}

export function clipboard() {
  try {
    return execFileSync("xclip", ["-o", "-selection", "clipboard"], {
      encoding: "utf8",
      timeout: 3000,
    });
  } catch {
    return null;
  }
}

// The key that the Secret Service holds for a provider, or null when there is none.
export async function storedKey(provider) {
  try {
    const { stdout } = await run("secret-tool", [
      "lookup",
      "service",
      "sonorix",
      "username",
      `${provider}_api_key`,
    ]);
    return stdout;
  } catch {
    return null; // secret-tool fails when nothing is stored
  }
}

/**
 * Listens to the speakers (the headless desktop's default sink) and reports the wall-clock
 * times at which a sound begins after at least 100 ms of silence.
 */
export function listenToSpeakers(monitor = "feed_out.monitor") {
  const rate = 48000;
  const recorder = spawn(
    "parec",
    [
      `--device=${monitor}`,
      "--raw",
      "--format=s16le",
      `--rate=${rate}`,
      "--channels=1",
      "--latency-msec=5",
    ],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const onsets = [];
  let quietSamples = rate;
  recorder.stdout.on("data", (chunk) => {
    const arrived = Date.now();
    const samples = Math.floor(chunk.length / 2);
    for (let i = 0; i < samples; i++) {
      if (Math.abs(chunk.readInt16LE(i * 2)) < 64) {
        quietSamples++;
        continue;
      }
      if (quietSamples >= rate / 10) onsets.push(arrived - ((samples - i) / rate) * 1000);
      quietSamples = 0;
    }
  });
  return { onsets, stop: () => recorder.kill() };
}
