// What the first dictation makes each process keep, in the memory no other program moves: the
// private pages (Private_Clean + Private_Dirty) and the anonymous memory of the core and its two
// WebKit processes, per mapping, at rest after the start, after one dictation on the user's path
// (Control+Space through XTest, speech in the default microphone, the text pasted into a GTK text
// field, sounds on) and after a few more; then the mappings that grew, largest first.
//
//   SONORIX_BINARY=build-test/src/sonorix SONORIX_KEY_PRESSER=build-test/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/first_dictation_memory.mjs [more=4] [settle-seconds=12]
//
// The settle time lets the web extension hand the allocator's free pages back (it looks every
// 2 s) before each reading. FIRST_PAGE_SCRIPT runs in the page (WebDriver) before the readings
// at rest, to try a change to the page without a build.
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import {
  configureForDictation,
  mib,
  sleep,
  sonorixProcesses,
  speechFile,
  startKeyPresser,
  startTextTarget,
} from "./harness.mjs";

const more = Number(process.argv[2] ?? 4);
const settle = Number(process.argv[3] ?? 12) * 1000;

// Per mapping name (unnamed anonymous mappings together): private, anonymous, PSS and resident
// KiB, and how many mappings carry the name.
function mappings(pid) {
  const groups = new Map();
  let name = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      name = header[1] || "[anonymous]";
      continue;
    }
    const field = /^(\w+):\s+(\d+) kB/.exec(line);
    if (!field) continue;
    const group = groups.get(name) ?? { private: 0, anon: 0, pss: 0, rss: 0, count: 0 };
    if (field[1] === "Size") group.count++;
    if (field[1] === "Private_Clean" || field[1] === "Private_Dirty")
      group.private += Number(field[2]);
    if (field[1] === "Anonymous") group.anon += Number(field[2]);
    if (field[1] === "Pss") group.pss += Number(field[2]);
    if (field[1] === "Rss") group.rss += Number(field[2]);
    groups.set(name, group);
  }
  return groups;
}

function rollup(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return {
    pss: field("Pss"),
    private: field("Private_Clean") + field("Private_Dirty"),
    anon: field("Anonymous"),
  };
}

const provider = new ProviderServer();
provider.transcript = "hello world";
await provider.listen(11434, "127.0.0.1");
const app = await App.start();
await configureForDictation(app, { audioFeedbackEnabled: process.env.SOUNDS !== "off" });
if (process.env.FIRST_PAGE_SCRIPT) await app.driver.executeScript(process.env.FIRST_PAGE_SCRIPT);
const presser = startKeyPresser();
const speech = speechFile();

const target = await startTextTarget("Memory Target");
const fieldText = () => target.changes.at(-1)?.text ?? "";

async function dictate() {
  target.changes.length = 0;
  await presser.press("ctrl+space");
  await sleep(150);
  const playing = spawn("paplay", ["--device=feed_mono44", speech]);
  await sleep(1000);
  await presser.press("ctrl+space");
  playing.kill();
  const deadline = Date.now() + 15000;
  while (!fieldText().includes("hello world") && Date.now() < deadline) await sleep(20);
  if (!fieldText().includes("hello world")) throw new Error("the text never arrived");
  await presser.press("ctrl+a");
  await presser.press("BackSpace");
}

const processes = sonorixProcesses(app.driverProcess.pid);
const reading = () =>
  Object.fromEntries(
    Object.entries(processes).map(([comm, pid]) => [
      comm,
      { all: rollup(pid), maps: mappings(pid) },
    ]),
  );

await sleep(settle);
const idle = reading();
await dictate();
await sleep(settle);
const first = reading();
for (let i = 0; i < more; i++) {
  await dictate();
  await sleep(1200);
}
await sleep(settle);
const later = reading();

const readings = [
  ["idle", idle],
  ["after 1", first],
  [`after ${1 + more}`, later],
];
console.log("| process | reading | private | anonymous | PSS |");
console.log("|---|---|---|---|---|");
for (const comm of Object.keys(processes))
  for (const [label, r] of readings)
    console.log(
      `| ${comm} | ${label} | ${mib(r[comm].all.private)} | ${mib(r[comm].all.anon)} | ${mib(r[comm].all.pss)} |`,
    );
const total = (r, field) => Object.values(r).reduce((s, p) => s + p.all[field], 0);
for (const [label, r] of readings)
  console.log(
    `total ${label}: private ${mib(total(r, "private"))}, anon ${mib(total(r, "anon"))}, PSS ${mib(total(r, "pss"))} MiB`,
  );

for (const comm of Object.keys(processes)) {
  console.log(`\n${comm}: mappings whose private memory moved by 128 KiB or more (KiB)`);
  console.log("| mapping | idle | after 1 | later | count idle→later |");
  console.log("|---|---|---|---|---|");
  const names = new Set([...idle[comm].maps.keys(), ...later[comm].maps.keys()]);
  const rows = [...names]
    .map((name) => {
      const at = (r) => r[comm].maps.get(name) ?? { private: 0, count: 0 };
      return [name, at(idle), at(first), at(later)];
    })
    .filter(
      ([, a, b, c]) =>
        Math.abs(b.private - a.private) >= 128 || Math.abs(c.private - a.private) >= 128,
    )
    .sort((x, y) => Math.abs(y[2].private - y[1].private) - Math.abs(x[2].private - x[1].private));
  for (const [name, a, b, c] of rows)
    console.log(`| ${name} | ${a.private} | ${b.private} | ${c.private} | ${a.count}→${c.count} |`);
}

// Libraries a process mapped only from the first dictation on, and which other process of
// Sonorix maps them too (their pages are then shared, and their PSS split).
for (const comm of Object.keys(processes)) {
  const added = [...first[comm].maps.keys()].filter(
    (name) => name.startsWith("/") && !idle[comm].maps.has(name),
  );
  if (added.length === 0) continue;
  console.log(`\n${comm}: files mapped from the first dictation on`);
  for (const name of added) {
    const others = Object.keys(processes).filter((c) => c !== comm && first[c].maps.has(name));
    const m = first[comm].maps.get(name);
    console.log(
      `  ${name}: PSS ${m.pss} KiB, private ${m.private} KiB; also in ${others.join(", ") || "none"}`,
    );
  }
}

if (process.env.MAPS_FILE)
  writeFileSync(
    process.env.MAPS_FILE,
    JSON.stringify(
      Object.fromEntries(
        readings.map(([label, r]) => [
          label,
          Object.fromEntries(Object.entries(r).map(([c, p]) => [c, Object.fromEntries(p.maps)])),
        ]),
      ),
    ),
  );
if (process.env.STDERR_FILE) writeFileSync(process.env.STDERR_FILE, app.stderr());
presser.close();
target.close();
await app.stop();
await provider.close();
process.exit(0);
