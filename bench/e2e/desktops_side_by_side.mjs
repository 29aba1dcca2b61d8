// The dictation path's latencies on four desktops, one after the other in one run, side by
// side: X11 (Xvfb with openbox), sway, GNOME Shell 43 and KDE Plasma's KWin 5.27, each a private
// headless session of scripts/headless-session running bench/e2e/latency.mjs. Every figure is
// taken on the user's path: Control+Space as a keyboard sends it, speech in the virtual
// microphone, the text into a GTK field of a real program (an X11 one on X11, a native Wayland
// one elsewhere). The rows: the hotkey to a page listener (before the set-up, no dictation), to
// the first captured buffer, and the stop to a page listener and to the text in the field. sway
// runs a second time at the lowest CPU priority: the headless sway composites in software
// (pixman) on the same cores as everything measured.
//
// Every figure starts when the key's press was sent to the display server (see startKeyPresser
// in harness.mjs): flushed to the X server through XTest (X11); written to sway by a virtual
// keyboard; flushed to KWin through its fake input (Plasma); GNOME's own remote-desktop call
// for the press passing the session bus on its way to mutter (GNOME). What follows is the
// desktop's own work as for a keyboard's key: on GNOME, GNOME Shell tells gsd-media-keys of the
// custom shortcut, which starts `sonorix --toggle`, which hands the toggle to the running copy;
// on Plasma, KWin's kglobalaccel tells KDE's portal backend, and the desktop portal passes
// Activated on to Sonorix. The text goes through the X11 clipboard and XTest (X11), data-control
// and a virtual keyboard (sway), XWayland's clipboard and the portal's remote-desktop keys
// (GNOME: Sonorix is an X11 program there), data-control and the portal's remote-desktop keys
// (Plasma). Each run starts with one untimed dictation, which answers GNOME's consent dialog.
//
//   node bench/e2e/desktops_side_by_side.mjs [build-dir=build-test] [takes=20]
//
// The local provider's port (11434) is the end-to-end suites' too: a session waits while
// another run holds it, and starts again if it lost the race for it. A session that fails
// otherwise runs once more.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { median, p95, sleep } from "./harness.mjs";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const build = resolve(process.argv[2] ?? "build-test");
const takes = process.argv[3] ?? "20";
const PORT_TAKEN = 75; // latency.mjs's exit status when the port is taken

// The machine's CPU time so far, from /proc/stat: all of it, the busy part, and the part the
// hypervisor gave to other machines (steal), in ticks.
function cpuTimes() {
  const [user, nice, system, idle, iowait, irq, softirq, steal] = readFileSync("/proc/stat", "utf8")
    .split("\n")[0]
    .split(/\s+/)
    .slice(1)
    .map(Number);
  const busy = user + nice + system + irq + softirq;
  return { all: busy + idle + iowait + steal, busy, steal };
}

const portFree = () =>
  new Promise((done) => {
    const server = createServer();
    server.once("error", () => done(false));
    server.listen(11434, "127.0.0.1", () => server.close(() => done(true)));
  });

async function measure({ name, kind, presser, env = {} }) {
  for (let attempt = 1; ; attempt++) {
    if (!(await portFree())) {
      process.stderr.write(`${name}: port 11434 is taken, waiting\n`);
      while (!(await portFree())) await sleep(5000);
    }
    const flag = { x11: [], wayland: ["--wayland"], gnome: ["--gnome"], kde: ["--kde"] }[kind];
    const before = cpuTimes();
    const session = spawnSync(
      join(root, "scripts/headless-session"),
      [...flag, "node", join(root, "bench/e2e/latency.mjs"), takes, "--json"],
      {
        encoding: "utf8",
        env: {
          ...process.env,
          SONORIX_BINARY: join(build, "src/sonorix"),
          ...(presser ? { SONORIX_KEY_PRESSER: join(build, "bench/e2e", presser) } : {}),
          SONORIX_WAYLAND_TEXT_TARGET: join(build, "tests/integration/wayland/wayland_text_target"),
          ...env,
        },
        stdio: ["ignore", "pipe", "inherit"],
        maxBuffer: 16 * 1024 * 1024,
      },
    );
    if (session.status === PORT_TAKEN) continue;
    const after = cpuTimes();
    const ticks = (key) => after[key] - before[key];
    const percent = (part, whole) => ((part / whole) * 100).toFixed(1);
    process.stdout.write(`== ${name}\n${session.stdout}`);
    // Other work on the machine and the hypervisor's steal (the time a CPU of this machine had
    // work but the host ran another machine) move the figures from run to run.
    console.log(
      `the machine meanwhile: ${percent(ticks("busy"), ticks("all"))}% busy; ` +
        `${percent(ticks("steal"), ticks("busy") + ticks("steal"))}% of the time it had work ` +
        `went to other machines`,
    );
    // One more session after a failure, which the output above shows: a desktop that failed to
    // start on a busy machine fails no figure.
    if (session.status !== 0 && attempt === 1) continue;
    if (session.status !== 0) throw new Error(`${name}: the session ended with ${session.status}`);
    return JSON.parse(session.stdout.trim().split("\n").at(-1));
  }
}

const desktops = [
  { name: "X11", kind: "x11", presser: "key_presser" },
  { name: "sway", kind: "wayland", presser: "wl_key_presser" },
  {
    name: "sway at nice 19",
    kind: "wayland",
    presser: "wl_key_presser",
    env: { SONORIX_NICE_COMPOSITOR: "1" },
  },
  { name: "GNOME", kind: "gnome" },
  { name: "KDE Plasma", kind: "kde" },
];
const figures = [];
for (const desktop of desktops) figures.push(await measure(desktop));

const cell = (values) => `${median(values).toFixed(0)} / ${p95(values).toFixed(0)} ms`;
const rows = [
  ["Hotkey → page listener (idle, 50 presses)", "toPage"],
  ["Hotkey → first buffer", "firstBuffer"],
  ["Stop → page listener (recording)", "stopToPage"],
  ["Stop → text in the program", "toText"],
];
console.log(
  `\n| p50 / p95 (${takes} takes) | ${desktops.map((d) => d.name).join(" | ")} |\n` +
    `|---|${desktops.map(() => "---|").join("")}`,
);
for (const [label, key] of rows)
  console.log(`| ${label} | ${figures.map((f) => cell(f[key])).join(" | ")} |`);
