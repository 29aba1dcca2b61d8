// CPU of all of Sonorix's processes (the core, its web process and its network process),
// summed from /proc, on the user's own path: idle with the overlay showing "Ready"; recording
// started with the real Control+Space (XTest) while speech plays into the default microphone,
// so the overlay runs its recording state (level bars, timer, pulse, glow); processing, with
// the local provider holding its answer, so the overlay runs its spinner and sweep.
//
//   SONORIX_BINARY=build-release/src/sonorix SONORIX_KEY_PRESSER=build-release/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/recording_cpu.mjs [rounds]
import { pathToFileURL } from "node:url";
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import {
  configureForDictation,
  cpuShare,
  descendants,
  median,
  playLooped,
  sleep,
  speechFile,
  startKeyPresser,
} from "./harness.mjs";

/** Holds every transcription request until `release` is called. */
export function holdTranscriptions(provider) {
  const handle = provider.handle.bind(provider);
  let release = () => {};
  let held = Promise.resolve();
  provider.handle = async (request, response) => {
    await held;
    return handle(request, response);
  };
  return {
    hold() {
      held = new Promise((resolve) => (release = resolve));
    },
    release: () => release(),
  };
}

/** The core WebKitWebDriver started, and the web view's processes below it. */
export function appProcesses(app) {
  return descendants(app.driverProcess.pid).filter((p) => p.comm !== "WebKitWebDriver");
}

/**
 * Idle, recording and processing CPU (percent of one core, summed over the processes), median
 * of `rounds` dictations. The app must be configured and showing "Ready"; `gate` holds the
 * provider's answers.
 */
export async function measureOverlayCpu({ app, presser, speech, gate, seconds = 8, rounds = 3 }) {
  const processes = appProcesses(app);
  const figures = { idle: [], recording: [], processing: [] };
  for (let round = 0; round < rounds; round++) {
    await sleep(2000);
    figures.idle.push((await cpuShare(processes, seconds)).total);

    await presser.press("ctrl+space");
    const stopSpeech = playLooped(speech);
    await sleep(1000);
    figures.recording.push((await cpuShare(processes, seconds)).total);

    gate.hold();
    await presser.press("ctrl+space");
    stopSpeech();
    await sleep(500);
    figures.processing.push((await cpuShare(processes, seconds / 2)).total);
    gate.release();
    await sleep(3000); // delivery, the clipboard restore and the overlay's own timers
  }
  return {
    idle: median(figures.idle),
    recording: median(figures.recording),
    processing: median(figures.processing),
    processes: processes.map((p) => p.comm),
  };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const provider = new ProviderServer();
  const gate = holdTranscriptions(provider);
  await provider.listen(11434, "127.0.0.1");
  const app = await App.start();
  await configureForDictation(app);
  const presser = startKeyPresser();
  const result = await measureOverlayCpu({
    app,
    presser,
    speech: speechFile(),
    gate,
    rounds: Number(process.argv[2] ?? 3),
  });
  console.log(`processes: ${result.processes.join(", ")}`);
  for (const state of ["idle", "recording", "processing"])
    console.log(`${state}: ${result[state].toFixed(1)} % of one core`);
  presser.close();
  await app.stop();
  await provider.close();
  process.exit(0);
}
