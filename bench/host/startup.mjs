// Cold start of the real application on the current desktop: from spawning the executable to
// the window shown and to the page loaded, median of several runs; then the idle memory of the
// core and of the web view's processes. Needs a build with SONORIX_AUTOMATION=ON, whose binary
// reports those two moments on stderr.
//
//   node bench/host/startup.mjs <path to sonorix> [runs]
import { spawn } from "node:child_process";
import { readFileSync, statSync } from "node:fs";
import { pathToFileURL } from "node:url";
import { descendants, median, sleep } from "../e2e/harness.mjs";

// Resident memory, its proportional share (shared libraries split among the processes that map
// them: the core and the web view share most of WebKit, and other programs on the machine
// lower it too) and its private part (what this process alone costs).
function memoryKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
  return {
    rss: field("Rss"),
    pss: field("Pss"),
    uss: field("Private_Clean") + field("Private_Dirty"),
  };
}

/**
 * Starts `binary` with `args`, waits for every `milestones` line ("<prefix> <name> [epoch ms]")
 * on its stderr, then `idleMs` more; measures the memory of it and of its descendants, stops it.
 * Resolves with the milestones' times since the spawn, the memory and the whole stderr.
 */
export function startOnce(binary, { args = [], milestones, idleMs = 5000, env = process.env }) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const app = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe"], env });
    const times = {};
    let stderr = "";
    const timer = setTimeout(() => {
      app.kill("SIGKILL");
      reject(new Error(`${binary} did not report ${milestones.join(", ")} within 20 s`));
    }, 20000);
    const onData = async (chunk) => {
      stderr += chunk;
      for (const name of milestones) {
        if (times[name] !== undefined) continue;
        const match = new RegExp(`: ${name}(?: (\\d+))?\\n`).exec(stderr);
        if (match) times[name] = (match[1] ? Number(match[1]) : Date.now()) - started;
      }
      if (milestones.some((name) => times[name] === undefined)) return;
      clearTimeout(timer);
      app.stderr.off("data", onData);
      app.stderr.on("data", (more) => (stderr += more));
      await sleep(idleMs);
      const memory = [
        { pid: app.pid, comm: "core", ...memoryKiB(app.pid) },
        ...descendants(app.pid).map((c) => ({ ...c, ...memoryKiB(c.pid) })),
      ];
      app.on("exit", () => resolve({ times, memory, stderr }));
      app.kill("SIGTERM");
    };
    app.stderr.on("data", onData);
  });
}

export const sonorixMilestones = ["window-shown", "page-loaded"];

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [binary, runsArg] = process.argv.slice(2);
  const runs = Number(runsArg ?? 5);
  const shown = [];
  const loaded = [];
  let memory;
  for (let i = 0; i < runs; i++) {
    const result = await startOnce(binary, {
      args: ["--automation"],
      milestones: sonorixMilestones,
      idleMs: i === runs - 1 ? 5000 : 0,
    });
    shown.push(result.times["window-shown"]);
    loaded.push(result.times["page-loaded"]);
    memory = result.memory;
  }
  console.log(`cold start to window shown: median ${median(shown)} ms (runs: ${shown.join(", ")})`);
  console.log(
    `cold start to page loaded:  median ${median(loaded)} ms (runs: ${loaded.join(", ")})`,
  );
  const mib = ({ rss, pss }) =>
    `RSS ${(rss / 1024).toFixed(1)} MiB, PSS ${(pss / 1024).toFixed(1)} MiB`;
  for (const process of memory) console.log(`idle memory of ${process.comm}: ${mib(process)}`);
  console.log(`executable size: ${(statSync(binary).size / 1024 / 1024).toFixed(2)} MiB`);
}
