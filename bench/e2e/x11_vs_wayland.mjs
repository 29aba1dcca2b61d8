// The dictation path's latencies in an X11 session and in a Wayland session (headless sway), one
// after the other in one run, side by side: the hotkey to the page, to the first captured buffer,
// and the stop to the text in the focused program. The Wayland session runs twice: as it comes,
// and with sway at the lowest CPU priority — the headless sway composites in software (pixman)
// on the same two cores as everything measured, where a desktop's compositor uses the graphics
// card, and Xvfb composites nothing at all.
//
//   node bench/e2e/x11_vs_wayland.mjs [build-dir=build-test] [takes=20]
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, p95 } from "./harness.mjs";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const build = resolve(process.argv[2] ?? "build-test");
const takes = process.argv[3] ?? "20";

function measure(kind, presser, extraEnv = {}) {
  const output = execFileSync(
    join(root, "scripts/headless-session"),
    [
      ...(kind === "wayland" ? ["--wayland"] : []),
      "node",
      join(root, "bench/e2e/latency.mjs"),
      takes,
      "--json",
    ],
    {
      encoding: "utf8",
      env: {
        ...process.env,
        SONORIX_BINARY: join(build, "src/sonorix"),
        SONORIX_KEY_PRESSER: join(build, "bench/e2e", presser),
        ...extraEnv,
      },
      stdio: ["ignore", "pipe", "inherit"],
    },
  );
  process.stdout.write(`== ${kind}\n${output}`);
  return JSON.parse(output.trim().split("\n").at(-1));
}

const x11 = measure("x11", "key_presser");
const wayland = measure("wayland", "wl_key_presser");
const waylandNice = measure("wayland", "wl_key_presser", { SONORIX_NICE_COMPOSITOR: "1" });
const cell = (values) => `${median(values).toFixed(0)} / ${p95(values).toFixed(0)} ms`;
const rows = [
  ["Hotkey → page listener", "toPage"],
  ["Hotkey → first buffer", "firstBuffer"],
  ["Stop → text in the program", "toText"],
];
const gap = (other, key) => `${(median(other[key]) - median(x11[key])).toFixed(0)} ms`;
console.log(
  "\n| p50 / p95 | X11 | Wayland (sway) | Wayland − X11 at p50 | Wayland, sway at nice 19 | its − X11 at p50 |\n|---|---|---|---|---|---|",
);
for (const [label, key] of rows)
  console.log(
    `| ${label} | ${cell(x11[key])} | ${cell(wayland[key])} | ${gap(wayland, key)} | ${cell(waylandNice[key])} | ${gap(waylandNice, key)} |`,
  );
