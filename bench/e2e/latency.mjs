// End-to-end latency of the real application on the headless desktop (run inside
// scripts/headless-session, with a SONORIX_AUTOMATION build):
//  - global key press to "hotkey-pressed" in a page listener (50 presses);
//  - first Control+Space to the first captured buffer seen by the page, and to the start
//    sound on the speakers;
//  - second Control+Space to "hotkey-pressed" in the page (while recording) and to the text in
//    the focused program, local provider that answers at once.
//
//   SONORIX_BINARY=build-test/src/sonorix SONORIX_KEY_PRESSER=build-test/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/latency.mjs [takes=20] [--json]
//
// In the Wayland kind of the desktop (scripts/headless-session --wayland, with
// SONORIX_KEY_PRESSER=build-test/bench/e2e/wl_key_presser) the keys go through a virtual
// keyboard to sway, which reports the key bindings Sonorix made through its IPC. With
// SONORIX_NICE_COMPOSITOR=1 sway runs at the lowest CPU priority.
//
// In the GNOME and KDE kinds (--gnome, --kde, with SONORIX_WAYLAND_TEXT_TARGET naming
// build-test/tests/integration/wayland/wayland_text_target) the keys go through the session's
// own injector, the text into a native Wayland GTK field. On GNOME, Control+Space is a custom
// shortcut that runs `sonorix --toggle`, added as the settings' "Add the Shortcut for Me" adds
// it; on Plasma it is the desktop portal's global shortcut.
//
// Each run starts with one untimed dictation: the first paste of a run opens the desktop
// portal's remote-desktop session where the keys go through it (GNOME, Plasma), and on GNOME
// waits for the consent dialog, which this bench answers "Share" with the keyboard. --json
// prints the figures as one line of JSON at the end (bench/e2e/desktops_side_by_side.mjs reads
// it). The run exits with status 75 when the local provider's port is taken.
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { pathToFileURL } from "node:url";
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import {
  configureForDictation,
  listenToSpeakers,
  median,
  p95,
  playLooped,
  sleep,
  speechFile,
  startKeyPresser,
  startTextTarget,
} from "./harness.mjs";

const kind = process.env.SONORIX_SESSION_KIND ?? "x11";
const run = promisify(execFile);

/**
 * Gives the headless sway the lowest CPU priority. It draws with pixman, in software, on the same
 * cores as everything measured; a desktop's compositor draws with the graphics card.
 */
function niceCompositor() {
  const pids = execFileSync("pgrep", ["-f", `sway -c ${process.env.SONORIX_SESSION_DIR}`], {
    encoding: "utf8",
  });
  for (const pid of pids.trim().split("\n")) execFileSync("renice", ["19", "-p", pid]);
}

export const summary = (values) =>
  `median ${median(values).toFixed(1)} ms, p95 ${p95(values).toFixed(1)} ms (n=${values.length})`;

async function pageTimes(app, event) {
  return app.driver.executeScript(
    `return (window.__times && window.__times[arguments[0]]) || []`,
    event,
  );
}

async function stampEvents(app, events) {
  await app.driver.executeAsyncScript(
    `const [events, done] = arguments;
     window.__times = {};
     const stamp = (name) => (window.__times[name] = window.__times[name] || []).push(Date.now());
     Promise.all(events.map((name) => window.__SONORIX__.listen(name, () => stamp(name)))).then(() => done());`,
    events,
  );
}

/**
 * Stamps each moment the page learns that "start_recording" succeeded: the bridge's answer to
 * it, read in the page (under the name "start-succeeded").
 */
async function stampStartSuccess(app) {
  await app.driver.executeScript(
    `const stamp = (name) => (window.__times[name] = window.__times[name] || []).push(Date.now());
     const fetchBefore = window.fetch;
     window.fetch = (...args) => {
       const answer = fetchBefore(...args);
       if (String(args[0]).endsWith("/call/start_recording"))
         answer.then((r) => r.ok && stamp("start-succeeded"), () => undefined);
       return answer;
     };`,
  );
}

/**
 * Key press to a page listener of "hotkey-pressed" (before the set-up is done: no dictation).
 * `gapMs` lies between a press's event and the next press: GNOME runs a shortcut's command
 * again at the key-repeat rate while the keys are held, so Sonorix drops a toggle that comes
 * when a repeat would (within about 100 ms of the previous one, or about the repeat delay of
 * 500 ms after the last one that counted); 800 ms apart, every press counts.
 */
export async function measureHotkeyToPage(app, presser, presses = 50, gapMs = 50) {
  await stampEvents(app, ["hotkey-pressed"]);
  const hotkey = [];
  for (let i = 0; i < presses; i++) {
    const before = (await pageTimes(app, "hotkey-pressed")).length;
    const sent = await presser.press("ctrl+space");
    let times;
    do {
      await sleep(5);
      times = await pageTimes(app, "hotkey-pressed");
    } while (times.length === before);
    hotkey.push(times.at(-1) - sent);
    await sleep(gapMs);
  }
  return hotkey;
}

/**
 * Makes Control+Space Sonorix's hotkey where the desktop needs a step for it, and waits until
 * the desktop holds the keys: on GNOME the custom shortcut that the settings' "Add the
 * Shortcut for Me" adds; on Plasma the portal's shortcut, which KWin's kglobalaccel holds once
 * Sonorix's portal session is up.
 */
async function prepareHotkey(app) {
  if (kind === "gnome") {
    const gnome = await import("../../tests/e2e/gnome/gnome_desktop.mjs");
    await gnome.removeCustomShortcuts();
    await gnome.shortcutsGrabbed(async () => {
      const added = await app.invoke("add_desktop_shortcut", { binding: "<Control>space" });
      if (added.err) throw new Error(`add_desktop_shortcut: ${added.err}`);
    });
  } else if (kind === "kde") {
    const { dictationComponent, CTRL_SPACE } = await import("../../tests/e2e/kde/kde_desktop.mjs");
    await until(() => dictationComponent(CTRL_SPACE), "KWin holding Control+Space", 100);
  }
}

/** Waits until `check` returns a value (polling every `everyMs`); fails after 15 s. */
async function until(check, what, everyMs = 2) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`no ${what} within 15 s`);
    await sleep(everyMs);
  }
}

/**
 * Dictations into a focused text field: Control+Space to the first buffer in the page and to
 * the start sound's onset on the speakers (when the sounds are on), the second Control+Space to
 * the page's "hotkey-pressed" (while recording) and to the text in the field. The app must be
 * configured and showing "Ready". With `warmUp`, one untimed dictation comes first (its figures
 * in `warmUp`), during which GNOME's consent dialog is answered if it opens.
 */
export async function measureTakes({
  app,
  presser,
  speech,
  provider,
  takes = 12,
  seconds = 2,
  warmUp = false,
}) {
  const target = await startTextTarget();
  const speakers = listenToSpeakers();
  await stampEvents(app, ["audio-level", "hotkey-pressed"]);
  await stampStartSuccess(app);
  const firstBuffer = [];
  const stopToPage = [];
  const startSound = [];
  const afterStart = [];
  const toText = [];
  const first = {};
  for (let i = warmUp ? -1 : 0; i < takes; i++) {
    const timed = i >= 0;
    const levelsBefore = (await pageTimes(app, "audio-level")).length;
    const started = await presser.press("ctrl+space");
    const levels = await until(async () => {
      const times = await pageTimes(app, "audio-level");
      return times.length > levelsBefore && times;
    }, "captured buffer");
    (timed ? firstBuffer : (first.firstBuffer = [])).push(levels[levelsBefore] - started);
    const stopSpeech = playLooped(speech);
    await sleep(seconds * 1000);
    const onset = speakers.onsets.find((t) => t >= started);
    const succeeded = (await pageTimes(app, "start-succeeded")).find((t) => t >= started);
    if (timed && onset !== undefined) startSound.push(onset - started);
    if (timed && onset !== undefined && succeeded !== undefined) afterStart.push(onset - succeeded);
    target.changes.length = 0;
    const focusBefore = target.focus.length;
    const stopped = await presser.press("ctrl+space");
    stopSpeech();
    const arrived = () => target.changes.find((c) => c.text.includes(provider.transcript));
    if (!timed && kind === "gnome") {
      // GNOME's "Remote desktop" dialog takes the focus from the field at the first paste.
      await until(
        () => arrived() || target.focus.slice(focusBefore).includes("out"),
        "the text or GNOME's consent dialog",
        5,
      );
      if (!arrived()) await run(process.env.SONORIX_ANSWER_CONSENT, ["share"]);
    }
    const delivered = await until(arrived, "text in the field", 5);
    (timed ? toText : (first.toText = [])).push(delivered.when - stopped);
    const heard = (await pageTimes(app, "hotkey-pressed")).find((t) => t >= stopped);
    if (timed && heard !== undefined) stopToPage.push(heard - stopped);
    await presser.press("ctrl+a");
    await presser.press("BackSpace");
    await sleep(2500); // the clipboard restore and the overlay's own timers
  }
  speakers.stop();
  target.close();
  return { firstBuffer, startSound, afterStart, stopToPage, toText, warmUp: first };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const json = process.argv.includes("--json");
  const count = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 20);
  const provider = new ProviderServer();
  provider.transcript = "hello world";
  try {
    await provider.listen(11434, "127.0.0.1");
  } catch (error) {
    if (error.code !== "EADDRINUSE") throw error;
    console.error("latency: port 11434 is taken (another end-to-end run?)");
    process.exit(75);
  }
  if (process.env.SONORIX_NICE_COMPOSITOR) niceCompositor();
  const app = await App.start();
  await prepareHotkey(app);
  const presser = startKeyPresser();
  const toPage = await measureHotkeyToPage(app, presser, 50, kind === "gnome" ? 800 : 50);
  console.log(`hotkey press to page listener: ${summary(toPage)}`);
  await configureForDictation(app);
  const takes = await measureTakes({
    app,
    presser,
    speech: speechFile(),
    provider,
    takes: count,
    warmUp: true,
  });
  console.log(
    `untimed first dictation: first buffer ${takes.warmUp.firstBuffer[0].toFixed(1)} ms, ` +
      `text ${takes.warmUp.toText[0].toFixed(1)} ms after the stop`,
  );
  console.log(
    `first Control+Space to first captured buffer in the page: ${summary(takes.firstBuffer)}`,
  );
  if (takes.startSound.length)
    console.log(
      `first Control+Space to the start sound on the speakers: ${summary(takes.startSound)}`,
    );
  if (takes.afterStart.length)
    console.log(
      `"start_recording" succeeded to the start sound on the speakers: ${summary(takes.afterStart)}`,
    );
  console.log(`second Control+Space to the page listener: ${summary(takes.stopToPage)}`);
  console.log(`second Control+Space to the text in the focused program: ${summary(takes.toText)}`);
  if (json) console.log(JSON.stringify({ toPage, ...takes }));
  await presser.close();
  await app.stop();
  await provider.close();
  process.exit(0);
}
