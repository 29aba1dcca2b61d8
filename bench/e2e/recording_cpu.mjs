// CPU used while a recording runs with "audio-level" at the full buffer rate and the page
// listening (the overlay drawing its level bars), for the core process and for the web view's
// process, over 10 s. Run inside scripts/headless-session with a SONORIX_AUTOMATION build:
//
//   SONORIX_BINARY=build-test/src/sonorix scripts/headless-session node bench/e2e/recording_cpu.mjs
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { App } from "../../tests/e2e/support/app.mjs";
import { sleep } from "../../tests/e2e/support/desktop.mjs";

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return Number(fields[11]) + Number(fields[12]); // utime + stime
};
const pidOf = (name) => Number(execFileSync("pgrep", ["-n", name], { encoding: "utf8" }).trim());

const app = await App.start();
const core = pidOf("sonorix");
const web = pidOf("WebKitWebProces");
await app.listen("audio-level");
const share = async (seconds) => {
  const before = [cpuTicks(core), cpuTicks(web)];
  await sleep(seconds * 1000);
  return [cpuTicks(core), cpuTicks(web)].map(
    (t, i) => ((t - before[i]) / ticksPerSecond / seconds) * 100,
  );
};
const [coreIdle, webIdle] = await share(5);
await app.invoke("start_recording", { deviceId: null });
const [coreRec, webRec] = await share(10);
const events = (await app.received("audio-level")).length;
await app.invoke("stop_recording");
console.log(
  `idle:      core ${coreIdle.toFixed(1)} %, web view ${webIdle.toFixed(1)} % of one core`,
);
console.log(
  `recording: core ${coreRec.toFixed(1)} %, web view ${webRec.toFixed(1)} % of one core (${events} "audio-level" events in 10 s)`,
);
await app.stop();
process.exit(0);
