// CPU of Sonorix's processes while the first-run wizard's microphone test shows speech, and
// while the same step rests with the test stopped. Run inside the headless desktop:
//
//   SONORIX_BINARY=build-test/src/sonorix scripts/headless-session node bench/e2e/wizard_mic_cpu.mjs [rounds]
//
// Prints the median over the rounds of the summed CPU (percent of one core) over 5 s each.
import { rmSync } from "node:fs";
import { join } from "node:path";
import { App } from "../../tests/e2e/support/app.mjs";
import { cpuShare, descendants, median, playLooped, sleep, speechFile } from "./harness.mjs";

const rounds = Number(process.argv[2] ?? 3);
const seconds = 5;

// Clicks the button (or provider choice) whose text is `text`.
async function click(app, text) {
  await app.driver.executeScript(
    `const button = [...document.querySelectorAll("button")].find(
       (b) => b.textContent.trim() === arguments[0] || b.dataset.provider === arguments[0]);
     button.click();`,
    text,
  );
  await sleep(500);
}

rmSync(join(process.env.XDG_DATA_HOME, "com.sonorix.app", "settings.json"), { force: true });
const app = await App.start();
const processes = () =>
  descendants(app.driverProcess.pid).filter((p) => p.comm !== "WebKitWebDriver");
try {
  await app.waitFor('return !!document.querySelector("[data-testid=onboarding]")', 15000);
  await click(app, "Get Started");
  await click(app, "custom");
  await click(app, "Connect & Continue");
  const speech = speechFile();
  const testing = [];
  const resting = [];
  for (let round = 0; round < rounds; round++) {
    await click(app, "Test Microphone");
    const stop = playLooped(speech);
    await sleep(1000);
    testing.push((await cpuShare(processes(), seconds)).total);
    stop();
    await click(app, "Stop Testing");
    await sleep(1000);
    resting.push((await cpuShare(processes(), seconds)).total);
  }
  const f = (values) => values.map((v) => v.toFixed(1)).join(", ");
  console.log(`mic test with speech: median ${median(testing).toFixed(1)} % (${f(testing)})`);
  console.log(`step at rest:         median ${median(resting).toFixed(1)} % (${f(resting)})`);
} finally {
  await app.stop();
}
