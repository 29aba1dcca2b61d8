// End-to-end latency of the real application on the headless desktop (run inside
// scripts/headless-session, with a SONORIX_AUTOMATION build):
//  - global key press to "hotkey-pressed" in a page listener (50 presses);
//  - first Control+Space to the first captured buffer seen by the page (20 takes);
//  - second Control+Space to the text in the focused program, 5 s takes, local provider that
//    answers at once (10 takes).
//
//   SONORIX_BINARY=build-test/src/sonorix SONORIX_KEY_PRESSER=build-test/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/latency.mjs
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import { sleep } from "../../tests/e2e/support/desktop.mjs";

const now = () => Date.now();
const sorted = (values) => [...values].sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];
const p95 = (values) =>
  sorted(values)[Math.min(values.length - 1, Math.ceil(values.length * 0.95) - 1)];
const summary = (values) =>
  `median ${median(values).toFixed(1)} ms, p95 ${p95(values).toFixed(1)} ms (n=${values.length})`;

// One key presser for all presses, so no process start-up is part of the figures; it answers
// each request with the time the press reached the X server.
const presser = spawn(process.env.SONORIX_KEY_PRESSER, [], { stdio: ["pipe", "pipe", "inherit"] });
const pressTimes = [];
let waiting = null;
presser.stdout.on("data", (chunk) => {
  for (const line of chunk.toString().trim().split("\n")) pressTimes.push(Number(line));
  waiting?.();
});
const press = async (keys) => {
  const count = pressTimes.length;
  presser.stdin.write(`${keys}\n`);
  while (pressTimes.length === count) await new Promise((resolve) => (waiting = resolve));
  return pressTimes.at(-1);
};

const provider = new ProviderServer();
provider.transcript = "hello world";
await provider.listen(11434, "127.0.0.1");
const app = await App.start();

async function pageTimes(event) {
  return app.driver.executeScript(
    `return (window.__times && window.__times[arguments[0]]) || []`,
    event,
  );
}
await app.driver.executeAsyncScript(`const done = arguments[0];
  window.__times = {};
  const stamp = (name) => (window.__times[name] = window.__times[name] || []).push(Date.now());
  Promise.all(['hotkey-pressed', 'audio-level'].map((name) => window.__SONORIX__.listen(name, () => stamp(name)))).then(() => done());`);

// Key press to page listener, with the dictation turned off (no completed set-up: the page ignores it).
const hotkey = [];
for (let i = 0; i < 50; i++) {
  const before = (await pageTimes("hotkey-pressed")).length;
  const sent = await press("ctrl+space");
  let times;
  do {
    await sleep(5);
    times = await pageTimes("hotkey-pressed");
  } while (times.length === before);
  hotkey.push(times.at(-1) - sent);
  await sleep(50);
}
console.log(`hotkey press to page listener: ${summary(hotkey)}`);

// A configured app for the dictation figures.
await app.invoke("set_provider_api_key", { name: "custom", key: "sk-test-FAKE-0000" });
for (const [key, value] of Object.entries({
  hasCompletedOnboarding: true,
  apiProvider: "custom",
  sttModel: "whisper-1",
  audioFeedbackEnabled: false,
}))
  await app.invoke("plugin:store|set", { path: "settings.json", key, value });
await app.invoke("plugin:store|save", { path: "settings.json" });
await app.driver.navigate().refresh();
await app.waitFor('return !!window.__SONORIX__ && document.body.innerText.includes("Ready")');
await app.driver.executeAsyncScript(`const done = arguments[0];
  window.__times = {};
  const stamp = (name) => (window.__times[name] = window.__times[name] || []).push(Date.now());
  window.__SONORIX__.listen('audio-level', () => stamp('audio-level')).then(() => done());`);

const target = spawn(
  "/usr/bin/python3",
  [fileURLToPath(new URL("./text_target.py", import.meta.url)), "Latency Target"],
  { stdio: ["ignore", "pipe", "inherit"] },
);
let changes = [];
target.stdout.on("data", (chunk) => {
  for (const line of chunk.toString().trim().split("\n")) {
    const [, when, text] = /^changed (\S+) (.*)$/.exec(line) ?? [];
    if (when) changes.push({ when: Number(when), text: JSON.parse(text) });
  }
});
await sleep(1500);
spawn("xdotool", ["search", "--sync", "--name", "^Latency Target$", "windowactivate", "--sync"]);
await sleep(700);

// Something to hear during each take (a silent take is refused before any upload).
const tone = join(mkdtempSync(join(tmpdir(), "sonorix-tone-")), "tone.wav");
execFileSync("sox", [
  "-n",
  "-r",
  "44100",
  "-c",
  "1",
  tone,
  "synth",
  "6",
  "sine",
  "440",
  "vol",
  "0.3",
]);

const firstBuffer = [];
const toText = [];
for (let i = 0; i < 20; i++) {
  const levelsBefore = (await pageTimes("audio-level")).length;
  const started = await press("ctrl+space");
  let levels;
  do {
    await sleep(2);
    levels = await pageTimes("audio-level");
  } while (levels.length === levelsBefore);
  firstBuffer.push(levels[levelsBefore] - started);
  const takeSeconds = i < 10 ? 5 : 1;
  const playing = spawn("paplay", ["--device=feed_mono44", tone]);
  await sleep(takeSeconds * 1000);
  changes = [];
  const stopped = await press("ctrl+space");
  playing.kill();
  while (!changes.some((c) => c.text.includes("hello world"))) await sleep(5);
  if (i < 10) toText.push(changes.find((c) => c.text.includes("hello world")).when - stopped);
  await press("ctrl+a");
  await press("BackSpace");
  await sleep(2500); // the clipboard restore and the overlay's own timers
  console.error(
    `take ${i + 1}: first buffer ${firstBuffer.at(-1)} ms, text ${toText.at(-1) ?? "-"} ms`,
  );
}
console.log(`first Control+Space to first captured buffer in the page: ${summary(firstBuffer)}`);
console.log(
  `second Control+Space to the text in the focused program (5 s takes): ${summary(toText)}`,
);
// The text lands at Control+V, after the paste path's fixed 50 ms wait (its other 100 ms come
// after the text is in place, before the clipboard is restored).
console.log(
  `  less the paste path's fixed 50 ms before Control+V: ${summary(toText.map((t) => t - 50))}`,
);

target.kill();
presser.stdin.end();
await app.stop();
await provider.close();
process.exit(0);
