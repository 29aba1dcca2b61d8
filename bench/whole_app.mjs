// The whole application's figures in one run, inside one private desktop, printed as one table:
//  - idle memory (PSS of the core and its WebKit processes) of Sonorix and of the smallest
//    WebKitGTK program (bench/e2e/webview_floor), started alternately, with their ratio;
//  - GStreamer warnings printed while Sonorix starts;
//  - cold start to the window shown and to the page loaded;
//  - CPU of all of Sonorix's processes idle, recording and processing on the real path
//    (Control+Space through XTest, speech in the default microphone, the overlay's states);
//  - Control+Space to the first buffer and to the start sound, the start's success (as the page
//    reads it) to the start sound, stop to the text (p50, p95).
//
//   scripts/headless-session node bench/whole_app.mjs <build dir> [rounds]
//
// The build needs SONORIX_AUTOMATION=ON; use a Release build for figures.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { measureOverlayCpu, holdTranscriptions } from "./e2e/recording_cpu.mjs";
import { measureTakes } from "./e2e/latency.mjs";
import { configureForDictation, median, p95, speechFile, startKeyPresser } from "./e2e/harness.mjs";
import { sonorixMilestones, startOnce } from "./host/startup.mjs";
import { App } from "../tests/e2e/support/app.mjs";
import { ProviderServer } from "../tests/e2e/support/provider_server.mjs";

const buildDir = resolve(process.argv[2] ?? "build-release");
const rounds = Number(process.argv[3] ?? 3);
const binary = join(buildDir, "src/sonorix");
const floor = join(buildDir, "bench/e2e/webview_floor");
const keyPresser = join(buildDir, "bench/e2e/key_presser");
for (const file of [binary, floor, keyPresser])
  if (!existsSync(file))
    throw new Error(`missing ${file}: build sonorix, webview_floor and key_presser`);
// The e2e support reads SONORIX_BINARY when it is loaded: run again with it set.
if (process.env.SONORIX_BINARY !== binary) {
  const again = spawnSync(process.execPath, process.argv.slice(1), {
    stdio: "inherit",
    env: { ...process.env, SONORIX_BINARY: binary },
  });
  process.exit(again.status ?? 1);
}

const mib = (kib) => kib / 1024;
const sum = (memory, field) => mib(memory.reduce((total, p) => total + p[field], 0));
const progress = (line) => console.error(`[whole_app] ${line}`);

// 1. A configured app: the settings of a finished set-up and a key for the local provider, so
//    that every start below shows the overlay; then CPU and latency on the real path.
const provider = new ProviderServer();
provider.transcript = "hello world";
const gate = holdTranscriptions(provider);
await provider.listen(11434, "127.0.0.1");
const app = await App.start();
await configureForDictation(app);
const presser = startKeyPresser(keyPresser);
const speech = speechFile();
progress("CPU on the real path");
const cpu = await measureOverlayCpu({ app, presser, speech, gate, rounds });
progress("dictation latency");
const takes = await measureTakes({ app, presser, speech, provider, takes: 4 * rounds });
presser.close();
await app.stop();
await provider.close();

// 2. Idle memory and cold start, Sonorix and the floor alternately.
const sonorix = { pss: [], uss: [], byProcess: [], shown: [], loaded: [], gstWarnings: [] };
const floorPss = [];
const floorUss = [];
for (let round = 0; round < rounds; round++) {
  progress(`idle memory, round ${round + 1} of ${rounds}`);
  const run = await startOnce(binary, { args: ["--automation"], milestones: sonorixMilestones });
  sonorix.pss.push(sum(run.memory, "pss"));
  sonorix.uss.push(sum(run.memory, "uss"));
  sonorix.byProcess.push(run.memory);
  sonorix.shown.push(run.times["window-shown"]);
  sonorix.loaded.push(run.times["page-loaded"]);
  sonorix.gstWarnings.push(run.stderr.split("\n").filter((l) => /gst|gstreamer/i.test(l)).length);
  const base = await startOnce(floor, { milestones: ["page-loaded"] });
  floorPss.push(sum(base.memory, "pss"));
  floorUss.push(sum(base.memory, "uss"));
}

// 3. The table.
const perProcess = (comm) =>
  median(
    sonorix.byProcess.map((memory) => mib(memory.find((p) => p.comm.startsWith(comm))?.pss ?? 0)),
  );
const pct = (value) => `${value.toFixed(1)} %`;
const ms = (values) =>
  values.length ? `${median(values).toFixed(0)} / ${p95(values).toFixed(0)} ms` : "—";
const rows = [
  ["Idle PSS, Sonorix (core + web + network)", `${median(sonorix.pss).toFixed(1)} MiB`],
  [
    "  core / web process / network process",
    `${perProcess("core").toFixed(1)} / ${perProcess("WebKitWebProces").toFixed(1)} / ${perProcess("WebKitNetworkPr").toFixed(1)} MiB`,
  ],
  ["Idle PSS, floor program", `${median(floorPss).toFixed(1)} MiB`],
  ["Ratio Sonorix / floor", `${(median(sonorix.pss) / median(floorPss)).toFixed(2)}×`],
  [
    "Idle private memory (USS), Sonorix / floor",
    `${median(sonorix.uss).toFixed(1)} / ${median(floorUss).toFixed(1)} MiB`,
  ],
  ["GStreamer warnings on start", `${Math.max(...sonorix.gstWarnings)}`],
  ["Cold start → window shown (median)", `${median(sonorix.shown)} ms`],
  ["Cold start → page loaded (median)", `${median(sonorix.loaded)} ms`],
  ["CPU idle (all processes)", pct(cpu.idle)],
  ["CPU recording, speech playing", pct(cpu.recording)],
  ["CPU processing (spinner)", pct(cpu.processing)],
  ["Hotkey → first buffer (p50 / p95)", ms(takes.firstBuffer)],
  ["Hotkey → start sound on the speakers (p50 / p95)", ms(takes.startSound)],
  ["Start succeeded → start sound (p50 / p95)", ms(takes.afterStart)],
  ["Stop → text in the focused field (p50 / p95)", ms(takes.toText)],
];
const width = Math.max(...rows.map(([name]) => name.length));
console.log(`| ${"Figure".padEnd(width)} | Value |`);
console.log(`|${"-".repeat(width + 2)}|-------|`);
for (const [name, value] of rows) console.log(`| ${name.padEnd(width)} | ${value} |`);
console.log(`(${rounds} rounds; CPU in percent of one core over ${cpu.processes.join(" + ")})`);
process.exit(0);
