// What one drawing of a bare WebKitGTK page costs: runs bench/e2e/webview_frame_cost at a few
// drawings a second (one 2×2-pixel box changing its opacity), then at 10 a second with the other
// changes it knows (two boxes at opposite corners, the whole window, the box under a blurred
// backdrop), and prints the CPU of the program and its WebKit processes, in percent of one core,
// with the cost per drawing. The overlay's figures while it records follow from this: every frame
// and every batch of events pays about as much.
//
//   scripts/headless-session node bench/e2e/webview_frame_cost.mjs <build dir> [rounds=3]
import { spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { cpuShare, median, processTree, sleep } from "./harness.mjs";

const program = join(resolve(process.argv[2] ?? "build-release"), "bench/e2e/webview_frame_cost");
const rounds = Number(process.argv[3] ?? 3);
const cases = [
  ...[0, 5, 15, 30].map((rate) => ({ rate, mode: "box" })),
  ...["corners", "window", "backdrop"].map((mode) => ({ rate: 10, mode })),
];

async function measure({ rate, mode }) {
  const child = spawn(program, [String(rate), mode], { stdio: ["ignore", "ignore", "pipe"] });
  await new Promise((loaded) =>
    child.stderr.on("data", (chunk) => String(chunk).includes("page-loaded") && loaded()),
  );
  await sleep(3000); // past the first page's settling
  const { total } = await cpuShare(processTree(child.pid, "webview_frame_cost"), 8);
  child.kill();
  await new Promise((gone) => child.on("exit", gone));
  return total;
}

const figures = cases.map(() => []);
for (let round = 0; round < rounds; round++)
  for (const [index, drawing] of cases.entries()) figures[index].push(await measure(drawing));
for (const [index, { rate, mode }] of cases.entries()) {
  const cpu = median(figures[index]);
  const perDrawing = rate > 0 ? `, ${((cpu * 10) / rate).toFixed(1)} ms of CPU per drawing` : "";
  console.log(
    `${mode.padEnd(8)} ${String(rate).padStart(2)} drawings a second: ${cpu.toFixed(1)} %${perDrawing}`,
  );
}
