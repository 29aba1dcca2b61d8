// Screenshots of the overlay's moving states on the real path, several frames each, to compare
// the look before and after a change to its drawing: recording (speech playing) and processing.
//
//   SONORIX_BINARY=… SONORIX_KEY_PRESSER=… SONORIX_ARTIFACTS=dir \
//     scripts/headless-session node bench/e2e/overlay_screens.mjs <name prefix>
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { App, artifacts } from "../../tests/e2e/support/app.mjs";
import { ProviderServer } from "../../tests/e2e/support/provider_server.mjs";
import { holdTranscriptions } from "./recording_cpu.mjs";
import {
  configureForDictation,
  playLooped,
  sleep,
  speechFile,
  startKeyPresser,
} from "./harness.mjs";

const prefix = process.argv[2] ?? "overlay";

// What the X server shows of the window (WebDriver's own screenshot waits for a quiet page).
function grab(name) {
  const id = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Sonorix$"], {
    encoding: "utf8",
  })
    .trim()
    .split("\n")[0];
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], {
    encoding: "utf8",
  });
  const get = (key) => new RegExp(`${key}=(\\d+)`).exec(geometry)[1];
  const crop = `${get("WIDTH")}x${get("HEIGHT")}+${get("X")}+${get("Y")}`;
  execFileSync("import", ["-window", "root", "-crop", crop, join(artifacts, `${name}.png`)]);
}

const provider = new ProviderServer();
const gate = holdTranscriptions(provider);
await provider.listen(11434, "127.0.0.1");
const app = await App.start();
await configureForDictation(app);
const presser = startKeyPresser();
await app.screenshot(`${prefix}-ready`);
grab(`${prefix}-ready-screen`);
await presser.press("ctrl+space");
const stopSpeech = playLooped(speechFile());
for (let i = 0; i < 4; i++) {
  await sleep(500);
  grab(`${prefix}-recording-${i}`);
}
gate.hold();
await presser.press("ctrl+space");
stopSpeech();
for (let i = 0; i < 3; i++) {
  await sleep(300);
  grab(`${prefix}-processing-${i}`);
}
gate.release();
presser.close();
await app.stop();
await provider.close();
process.exit(0);
