// Short takes by key, over and over: Control+Space starts a recording and, a moment later,
// Escape cancels it or Control+Space stops it (the local provider then answers and the text is
// pasted into a focused GTK text field; a silent take ends in "No speech detected"). Each cycle ends when the overlay is idle again; a cycle
// that never gets there is counted as stuck. After the last cycle one more dictation must deliver
// its text. Prints the memory of every process at the start and the end.
//
//   SONORIX_BINARY=build-test/src/sonorix SONORIX_KEY_PRESSER=build-test/bench/e2e/key_presser \
//     scripts/headless-session node bench/e2e/key_cycles.mjs [cycles=1000]
import { App } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import {
  configureForDictation,
  playLooped,
  memoryKiB,
  sleep,
  speechFile,
  startKeyPresser,
  startTextTarget,
} from "./harness.mjs";
import { appProcesses } from "./recording_cpu.mjs";

const cycles = Number(process.argv[2] ?? 1000);

function memory(processes) {
  const mib = (kib) => (kib / 1024).toFixed(1);
  return processes
    .map(({ pid, comm }) => {
      const { pss, anon } = memoryKiB(pid);
      return `${comm} PSS ${mib(pss)} anon ${mib(anon)} MiB`;
    })
    .join(", ");
}

const provider = new ProviderServer();
provider.transcript = "cycle";
await provider.listen(11434, "127.0.0.1");
const app = await App.start();
await configureForDictation(app, { audioFeedbackEnabled: true, polishEnabled: false });
const field = await startTextTarget("Cycle Target");
const presser = startKeyPresser();
const processes = appProcesses(app).filter((p) => !p.comm.startsWith("gst"));
console.log(`before: ${memory(processes)}`);

const state = () => app.driver.executeScript("return window.__SONORIX__.state()");
async function idleWithin(ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const { dictation, startPending } = await state();
    if (!dictation.recording && !dictation.processing && !startPending) return true;
    await sleep(20);
  }
  return false;
}

let stuck = 0;
let started = 0;
for (let i = 1; i <= cycles; i++) {
  await presser.press("ctrl+space");
  await sleep(200 + (i % 5) * 40);
  if ((await state()).dictation.recording) started++;
  await presser.press(i % 2 ? "Escape" : "ctrl+space");
  if (!(await idleWithin(10000))) {
    stuck++;
    console.error(`cycle ${i}: not idle after 10 s: ${JSON.stringify(await state())}`);
    await idleWithin(30000);
  }
  if (i % 100 === 0) console.log(`cycle ${i}: started ${started}, stuck ${stuck}`);
}

const before = field.changes.length;
provider.transcript = "the last words";
await presser.press("ctrl+space");
const stopSpeech = playLooped(speechFile());
await sleep(1500);
await presser.press("ctrl+space");
stopSpeech();
const deadline = Date.now() + 15000;
while (!field.changes.slice(before).some((c) => c.text.includes("the last words"))) {
  if (Date.now() > deadline) break;
  await sleep(50);
}
const delivered = field.changes.slice(before).some((c) => c.text.includes("the last words"));
if (!delivered)
  console.error(
    `the field's last change: ${JSON.stringify(field.changes.at(-1))}, the page: ` +
      JSON.stringify(await state()),
  );
console.log(`after: ${memory(processes)}`);
console.log(
  `cycles: ${cycles}, recordings started: ${started}, stuck: ${stuck}, ` +
    `the dictation after them: ${delivered ? "delivered" : "MISSING"}`,
);
presser.close();
field.close();
await app.stop();
await provider.close();
process.exit(stuck === 0 && delivered ? 0 : 1);
