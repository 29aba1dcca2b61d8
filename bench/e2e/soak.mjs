// Dictations in a row on the user's own path, for hours of use in minutes: Control+Space through
// XTest, one second of speech into the default microphone, Control+Space, the text pasted into a
// GTK text field, a short pause; polish is switched on and off between dictations (the tray
// menu's "Toggle Polish", clicked over D-Bus as a panel does) so half of them stream a rewrite.
// WebDriver only writes the settings, in a run of its own: the dictations run in Sonorix started
// as a user starts it, since a WebDriver session costs the web process memory a user's never
// carries. After each dictation it samples the proportional memory (PSS) of every Sonorix
// process (the HTTP helper's too, when it still runs then) and at the end prints the slope per process after a warm-up, the count of texts that
// never arrived, and whether the application survived; then the memory curve, a row every 20
// dictations (anonymous memory per process, total PSS), and the total PSS at the end against the
// smallest WebKitGTK program's (bench/e2e/webview_floor, next to the key presser), started after
// Sonorix has quit.
//
//   SONORIX_BINARY=build-release/src/sonorix SONORIX_KEY_PRESSER=build-release/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/soak.mjs [dictations=200] [csv-file]
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startOnce } from "../host/startup.mjs";
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import { sleep } from "../../tests/e2e/support/desktop.mjs";
import { startTrayHost } from "../../tests/e2e/support/tray_host.mjs";
import {
  configureForDictation,
  memoryKiB,
  mib,
  processTree,
  sonorixProcesses,
} from "./harness.mjs";

const dictations = Number(process.argv[2] ?? 200);
const csvFile = process.argv[3];
const warmUp = Math.min(50, Math.floor(dictations / 4));

// A process's PSS and anonymous memory (see `memoryKiB`); null once the process is gone.
function memoryOrGone(pid) {
  try {
    return memoryKiB(pid);
  } catch {
    return null;
  }
}

// With JSC_logGC=1 in the environment, JavaScriptCore logs every collection on standard error:
// the live heap after the latest full collection of each heap tells garbage from growth.
function liveHeapsAfterFullCollection(log) {
  const kinds = new Map();
  const live = new Map();
  for (const line of log.split("\n")) {
    const [, heap, rest] = /^\[GC<(0x[0-9a-f]+)>: (.*)$/.exec(line) ?? [];
    if (!heap) continue;
    const kind = /=> (Full|Eden)Collection/.exec(rest)?.[1];
    if (kind) kinds.set(heap, kind);
    const after = /=> (\d+)kb, p=.* END\]/.exec(rest)?.[1];
    if (after && kinds.get(heap) === "Full") live.set(heap, Number(after));
  }
  return [...live.values()];
}

// Least-squares slope of y over x.
function slope(points) {
  const n = points.length;
  const mx = points.reduce((s, [x]) => s + x, 0) / n;
  const my = points.reduce((s, [, y]) => s + y, 0) / n;
  const sxy = points.reduce((s, [x, y]) => s + (x - mx) * (y - my), 0);
  const sxx = points.reduce((s, [x]) => s + (x - mx) ** 2, 0);
  return sxx === 0 ? 0 : sxy / sxx;
}

const presser = spawn(process.env.SONORIX_KEY_PRESSER, [], { stdio: ["pipe", "pipe", "inherit"] });
let pressed = 0;
let onPress = null;
presser.stdout.on("data", (chunk) => {
  pressed += chunk.toString().trim().split("\n").length;
  onPress?.();
});
const press = async (keys) => {
  const before = pressed;
  presser.stdin.write(`${keys}\n`);
  while (pressed === before) await new Promise((resolve) => (onPress = resolve));
};

function fullHistory() {
  return Array.from({ length: 100 }, (_, index) => ({
    text: "Hello, polished world!",
    timestamp: Date.now() - index * 60_000,
    duration: 1,
    wasPolished: index % 2 === 0,
    id: `soak-${index}`,
  }));
}

const provider = new ProviderServer();
provider.transcript = "hello world";
provider.polishPieces = ["Hello, ", "polished ", "world!"];
provider.pieceDelayMs = 30;
await provider.listen(11434, "127.0.0.1");
// The settings, written through WebDriver in a run of their own.
const setup = await App.start();
await configureForDictation(setup, {
  audioFeedbackEnabled: process.env.SOAK_SOUNDS !== "off",
  polishEnabled: false,
  // SOAK_HISTORY=full starts with the history at its 100 records.
  ...(process.env.SOAK_HISTORY === "full" && { history: fullHistory() }),
});
const setupPids = Object.values(sonorixProcesses(setup.driverProcess.pid));
await setup.stop();
while (setupPids.some((pid) => existsSync(`/proc/${pid}`))) await sleep(50);

// A panel for the tray icon, then Sonorix as a user starts it.
const tray = startTrayHost();
await tray.ready;
const app = spawn(process.env.SONORIX_BINARY, [], { stdio: ["ignore", "ignore", "pipe"] });
let log = "";
app.stderr.on("data", (chunk) => (log += chunk));
const lastLogLines = () => log.split("\n").slice(-15).join("\n");
const registered = await tray.ask("wait-registered");
if (!registered.startsWith("registered")) throw new Error(`no tray icon: ${registered}`);
// Without automation the app reports no start-up milestones: the page has its web process and
// a few seconds to load.
while (!processTree(app.pid, "sonorix-app").some((p) => p.comm.startsWith("WebKitWebProces")))
  await sleep(50);
await sleep(3000);

const target = spawn(
  "/usr/bin/python3",
  [fileURLToPath(new URL("./text_target.py", import.meta.url)), "Soak Target"],
  { stdio: ["ignore", "pipe", "inherit"] },
);
let fieldText = "";
target.stdout.on("data", (chunk) => {
  for (const line of chunk.toString().trim().split("\n")) {
    const [, text] = /^changed \S+ (.*)$/.exec(line) ?? [];
    if (text !== undefined) fieldText = JSON.parse(text);
  }
});
execFileSync("xdotool", [
  "search",
  "--sync",
  "--name",
  "^Soak Target$",
  "windowactivate",
  "--sync",
]);
await sleep(700);

const dir = mkdtempSync(join(tmpdir(), "sonorix-soak-"));
const speech = join(dir, "speech.wav");
execFileSync("espeak-ng", ["-w", join(dir, "raw.wav"), "hello world, this is one second"]);
execFileSync("sox", [join(dir, "raw.wav"), "-r", "44100", "-c", "1", speech]);

const processes = Object.fromEntries(
  processTree(app.pid, "sonorix-app").map((p) => [p.comm, p.pid]),
);
const samples = []; // [dictation, {comm: pss}]
const helperName = "sonorix-http";
let helperSampled = 0;
let missing = 0;
let died = null;
for (let i = 1; i <= dictations; i++) {
  // Polish starts off and is toggled before every dictation (SOAK_POLISH=off leaves it off).
  const polish = process.env.SOAK_POLISH !== "off" && i % 2 === 1;
  if (process.env.SOAK_POLISH !== "off") {
    const clicked = await tray.ask("click Toggle Polish ✨");
    if (clicked !== "ok") throw new Error(`the tray's Toggle Polish: ${clicked}`);
  }
  fieldText = "";
  await press("ctrl+space");
  await sleep(150);
  const playing = spawn("paplay", ["--device=feed_mono44", speech]);
  await sleep(1000);
  await press("ctrl+space");
  playing.kill();
  const wanted = polish ? "Hello, polished world!" : "hello world";
  const deadline = Date.now() + 15000;
  while (!fieldText.includes(wanted) && Date.now() < deadline) await sleep(20);
  if (!fieldText.includes(wanted)) {
    if (missing++ < 10)
      console.error(
        `dictation ${i}: the field holds ${JSON.stringify(fieldText)}; the core's last words:\n` +
          lastLogLines(),
      );
  }
  await press("ctrl+a");
  await press("BackSpace");
  await sleep(1200);
  const row = {};
  for (const [comm, pid] of Object.entries(processes)) row[comm] = memoryOrGone(pid);
  if (Object.values(row).some((v) => v === null)) {
    died = i;
    break;
  }
  // The HTTP helper lives for a take and a moment after it: counted when it still runs.
  const helper = processTree(app.pid, "sonorix-app").find((p) => p.comm === helperName);
  row[helperName] = (helper && memoryOrGone(helper.pid)) ?? { pss: 0, anon: 0 };
  if (helper) helperSampled++;
  samples.push([i, row]);
  if (i % 20 === 0)
    console.error(
      `dictation ${i}: ` +
        Object.entries(row)
          .map(([c, v]) => `${c} PSS ${mib(v.pss)} anon ${mib(v.anon)} MiB`)
          .join(", ") +
        `, missing ${missing}` +
        (process.env.JSC_logGC
          ? `, live JS heaps ${liveHeapsAfterFullCollection(log).map(mib).join("/")} MiB`
          : ""),
    );
}

const names = [...Object.keys(processes), helperName];
if (csvFile)
  writeFileSync(
    csvFile,
    [["dictation", ...names.flatMap((n) => [`${n} pss`, `${n} anon`])].join(",")]
      .concat(
        samples.map(([i, row]) =>
          [i, ...names.flatMap((n) => [row[n].pss, row[n].anon])].join(","),
        ),
      )
      .join("\n") + "\n",
  );
const after = samples.filter(([i]) => i > warmUp);
const slopeOf = (value) =>
  after.length > 2 ? slope(after.map(([i, row]) => [i, value(row)])) : NaN;
console.log(`dictations: ${samples.length} of ${dictations}, texts missing: ${missing}`);
console.log(`the HTTP helper still ran at ${helperSampled} of the ${samples.length} samples`);
console.log(died ? `the application died during dictation ${died}` : "the application survived");
console.log(`slopes after dictation ${warmUp}, KiB per dictation:`);
for (const name of names) {
  const [first, last] = [samples[0]?.[1][name], samples.at(-1)?.[1][name]];
  console.log(
    `  ${name}: PSS ${mib(first.pss)} → ${mib(last.pss)} MiB, slope ` +
      `${slopeOf((row) => row[name].pss).toFixed(1)}; anon ${mib(first.anon)} → ` +
      `${mib(last.anon)} MiB, slope ${slopeOf((row) => row[name].anon).toFixed(1)}`,
  );
}
const total = (field) => (row) => names.reduce((sum, n) => sum + row[n][field], 0);
console.log(
  `  all processes: PSS slope ${slopeOf(total("pss")).toFixed(1)}, ` +
    `anon slope ${slopeOf(total("anon")).toFixed(1)}`,
);

const anon = (row, name) => mib(row[name].anon);
const pssTotal = (row) => names.reduce((sum, n) => sum + row[n].pss, 0);
const web = names.find((n) => n.startsWith("WebKitWebProces"));
const network = names.find((n) => n.startsWith("WebKitNetworkPr"));
const core = names.find((n) => n !== web && n !== network && n !== helperName);
console.log("\n| Dictations | web process anon | core anon | network anon | total PSS |");
console.log("|---|---|---|---|---|");
for (const [i, row] of samples.filter(([i]) => i === 1 || i % 20 === 0))
  console.log(
    `| ${i} | ${anon(row, web)} MiB | ${anon(row, core)} MiB | ${anon(row, network)} MiB | ` +
      `${mib(pssTotal(row))} MiB |`,
  );

presser.kill();
target.kill();
tray.stop();
const quit = new Promise((resolve) => app.once("exit", resolve));
app.kill("SIGTERM");
await quit;
await provider.close();

const floorProgram = join(dirname(process.env.SONORIX_KEY_PRESSER), "webview_floor");
const floor = await startOnce(floorProgram, { milestones: ["page-loaded"] });
const floorPss = floor.memory.reduce((sum, p) => sum + p.pss, 0);
const lastPss = pssTotal(samples.at(-1)[1]);
console.log(
  `\ntotal PSS after ${samples.length} dictations ${mib(lastPss)} MiB, floor program ` +
    `${mib(floorPss)} MiB: ${(lastPss / floorPss).toFixed(2)}×`,
);
process.exit(died || missing ? 1 : 0);
