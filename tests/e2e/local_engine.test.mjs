// The engine on this computer and a speech server of the user's own, in the real application
// with the real key and speech in the microphone: Escape stops a slow run inside whisper and
// the next dictation goes ahead at once, and the custom provider reaches whisper.cpp's own
// server, a program that is not ours.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "./support/app.mjs";
import {
  configure,
  dictateInto,
  FAKE_KEY,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { key, sleep } from "./support/desktop.mjs";

const modelsFolder = join(process.env.XDG_DATA_HOME, "com.sonorix.app", "models");
const stateHome = process.env.XDG_STATE_HOME || join(process.env.HOME, ".local", "state");
const logFile = join(stateHome, "sonorix", "sonorix.log");
const generator = new URL("../support/make_test_whisper_model.py", import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), "sonorix-local-engine-"));
const SENTENCE = "Quiet words from this computer.";
const SERVER_SENTENCE = "Words from the other server.";
// What is said; the generated models answer with their own sentence whatever they hear.
const SPOKEN = "these words are not the ones pasted";

let app;

function makeModel(path, ...options) {
  execFileSync("python3", [generator, ...options, path]);
  return path;
}

const logText = () => (existsSync(logFile) ? readFileSync(logFile, "utf8") : "");

async function dictationPastes(title, sentence) {
  const field = await dictateInto(app, title, SPOKEN);
  try {
    await waitForOverlay(app, (text) => text.includes(sentence), "the sentence", 30000);
    await waitForIdle(app);
    await sleep(1200); // the paste and the clipboard restore
    assert.equal(await field.text(), sentence);
  } finally {
    field.close();
  }
}

before(async () => {
  mkdirSync(modelsFolder, { recursive: true });
  makeModel(join(modelsFolder, "sentence.bin"), "--english", "--script", SENTENCE);
  // Random weights of the real small model's size: a run takes seconds on any machine here.
  makeModel(join(modelsFolder, "slow.bin"), "--english", "--preset", "small");
  app = await App.start();
});

after(async () => {
  await app?.stop();
  rmSync(join(modelsFolder, "sentence.bin"), { force: true });
  rmSync(join(modelsFolder, "slow.bin"), { force: true });
  rmSync(work, { recursive: true, force: true });
});

test("Escape during a slow run on this computer stops whisper, and the next dictation goes ahead", async () => {
  await configure(app, {
    hasCompletedOnboarding: true,
    apiProvider: "local",
    localModel: "slow.bin",
    polishEnabled: false,
  });
  const logged = logText().length;
  const field = await dictateInto(app, "Slow Engine Target", SPOKEN);
  try {
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    await sleep(500); // whisper is running
    await key("Escape");
    await waitForOverlay(app, (text) => text.includes("Cancelled"), '"Cancelled"', 5000);
    await sleep(400);
    await app.screenshot("overlay-local-cancelled");
    const since = () => logText().slice(logged);
    for (let i = 0; i < 50 && !since().includes("local transcription: Cancelled"); i += 1)
      await sleep(100);
    assert.match(since(), /local transcription: Cancelled/, "the run inside whisper was stopped");
    assert.equal(await field.text(), "", "nothing was pasted");
  } finally {
    field.close();
  }
  // The engine is free again: a dictation with another model is not queued behind the slow run.
  await configure(app, { localModel: "sentence.bin" });
  await dictationPastes("After Cancel Target", SENTENCE);
});

test("the custom provider reaches whisper.cpp's own server at its address", async (t) => {
  const program = process.env.SONORIX_WHISPER_SERVER;
  assert.ok(program && existsSync(program), `SONORIX_WHISPER_SERVER names whisper-server`);
  const model = makeModel(join(work, "server.bin"), "--english", "--script", SERVER_SENTENCE);
  const port = 18096;
  const server = spawn(
    program,
    // Without timestamps, as Sonorix's own engine runs: with them, whisper-server's fallback
    // turns the generated model's sentence into an empty text.
    [
      "-m",
      model,
      "--host",
      "127.0.0.1",
      "--port",
      String(port),
      "--inference-path",
      "/v1/audio/transcriptions",
      "--no-timestamps",
    ],
    { stdio: "ignore" },
  );
  t.after(() => server.kill());
  for (let i = 0; ; i += 1) {
    const healthy = await fetch(`http://127.0.0.1:${port}/health`)
      .then((reply) => reply.ok)
      .catch(() => false);
    if (healthy) break;
    if (i === 100) throw new Error("whisper-server did not start");
    await sleep(100);
  }
  // The server ignores the key; Sonorix asks for one under Custom.
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY }), {
    ok: null,
  });
  await configure(app, {
    apiProvider: "custom",
    sttModel: "whisper",
    customServerUrl: `http://127.0.0.1:${port}/v1`,
    customPlainKeyAllowedFor: "",
    polishEnabled: false,
  });
  await dictationPastes("Whisper Server Target", SERVER_SENTENCE);
});
