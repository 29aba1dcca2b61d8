// What a bare WebKitGTK web process keeps of repeated work: runs bench/e2e/webview_retention with
// each kind of work (one every 150 ms), all at once, with the engine settings Sonorix uses, and
// prints the web process's anonymous memory at the start and after the given time, and the growth
// per operation.
//
//   scripts/headless-session node bench/e2e/webview_retention.mjs <build dir> [seconds=120]
import { spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { descendants, memoryKiB, sleep } from "./harness.mjs";

const program = join(resolve(process.argv[2] ?? "build-test"), "bench/e2e/webview_retention");
const seconds = Number(process.argv[3] ?? 120);
const works = [
  "idle",
  "script-animations",
  "css-transitions",
  "add-remove",
  "bar-elements",
  "bar-canvas",
];

async function measure(work) {
  // With the engine settings Sonorix gives its web view (see src/host/web_engine_tuning.cpp).
  const env = { ...process.env, Malloc: "1", JSC_useJIT: "0" };
  const child = spawn(program, [work], { env, stdio: ["ignore", "ignore", "pipe"] });
  await new Promise((loaded) =>
    child.stderr.on("data", (chunk) => String(chunk).includes("page-loaded") && loaded()),
  );
  await sleep(5000); // past the first page's settling
  const web = descendants(child.pid).find((p) => p.comm.startsWith("WebKitWebProces"));
  const start = memoryKiB(web.pid).anon;
  await sleep(seconds * 1000);
  const end = memoryKiB(web.pid).anon;
  child.kill();
  const operations = (seconds * 1000) / 150;
  return { start, end, perOperation: (end - start) / operations };
}

// Each in a process of its own, all at once: anonymous memory is not moved by the others.
const results = await Promise.all(works.map(measure));
works.forEach((work, index) => {
  const { start, end, perOperation } = results[index];
  console.log(
    `${work.padEnd(18)} ${(start / 1024).toFixed(1)} → ${(end / 1024).toFixed(1)} MiB` +
      (work === "idle" ? "" : `, ${perOperation.toFixed(2)} KiB per operation`),
  );
});
