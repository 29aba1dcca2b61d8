// Cold start of the real application on the current desktop: from spawning the executable to
// the window shown and to the page loaded, median of several runs; then the idle memory of the
// core and of the web view's processes. Needs a build with SONORIX_AUTOMATION=ON, whose binary
// reports those two moments on stderr.
//
//   node bench/host/startup.mjs <path to sonorix> [runs]
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, statSync } from "node:fs";

const [binary, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Resident memory, and its proportional share (shared libraries split among the processes that
// map them: the core and the web view share most of WebKit).
function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
  return { rss: field("Rss"), pss: field("Pss") };
}

function descendants(pid) {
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

function startOnce(measureMemory) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const app = spawn(binary, ["--automation"], { stdio: ["ignore", "ignore", "pipe"] });
    const times = {};
    let buffer = "";
    const timer = setTimeout(() => reject(new Error("start-up took over 20 s")), 20000);
    app.stderr.on("data", async (chunk) => {
      buffer += chunk;
      for (const [, what, when] of buffer.matchAll(/startup: (\S+) (\d+)/g))
        times[what] = Number(when) - started;
      if (times["window-shown"] === undefined || times["page-loaded"] === undefined) return;
      clearTimeout(timer);
      app.stderr.removeAllListeners("data");
      let memory;
      if (measureMemory) {
        await new Promise((r) => setTimeout(r, 5000));
        memory = {
          core: memoryKiB(app.pid),
          children: descendants(app.pid).map((c) => ({ ...c, rss: memoryKiB(c.pid) })),
        };
      }
      app.kill("SIGTERM");
      app.on("exit", () => resolve({ ...times, memory }));
    });
  });
}

const shown = [];
const loaded = [];
let memory;
for (let i = 0; i < runs; i++) {
  const result = await startOnce(i === runs - 1);
  shown.push(result["window-shown"]);
  loaded.push(result["page-loaded"]);
  memory = result.memory ?? memory;
}
console.log(`cold start to window shown: median ${median(shown)} ms (runs: ${shown.join(", ")})`);
console.log(`cold start to page loaded:  median ${median(loaded)} ms (runs: ${loaded.join(", ")})`);
const mib = ({ rss, pss }) =>
  `RSS ${(rss / 1024).toFixed(1)} MiB, PSS ${(pss / 1024).toFixed(1)} MiB`;
console.log(`idle memory of the core: ${mib(memory.core)}`);
for (const child of memory.children) console.log(`idle memory of ${child.comm}: ${mib(child.rss)}`);
console.log(`executable size: ${(statSync(binary).size / 1024 / 1024).toFixed(2)} MiB`);
