// Many dictation cycles' worth of bridge traffic in one run of the real application: host
// operations, interface commands, task commands and the events they cause, interleaved the way a
// dictation makes them. Every reply must arrive intact and the application must stay alive.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "./support/app.mjs";
import { ProviderServer } from "./support/provider_server.mjs";

const CYCLES = 150;
const FAKE_KEY = "sk-test-FAKE-0000";
let app;
let provider;
let tone;

// A steady tone in the default microphone, so every take holds sound to transcribe.
function playTone() {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-tone-"));
  const file = join(dir, "tone.wav");
  execFileSync("sox", [
    "-n",
    "-r",
    "44100",
    "-c",
    "1",
    file,
    "synth",
    "600",
    "sine",
    "440",
    "vol",
    "0.3",
  ]);
  return spawn("paplay", ["--device=feed_mono44", file], { stdio: "ignore" });
}

before(async () => {
  provider = new ProviderServer();
  provider.pieceDelayMs = 0;
  await provider.listen(11434, "127.0.0.1");
  tone = playTone();
  app = await App.start();
});

after(async () => {
  tone?.kill();
  await app?.stop();
  await provider?.close();
});

test(`${CYCLES} dictation cycles of bridge round trips keep every reply and the application`, async () => {
  await app.listen("audio-level");
  await app.listen("polish-event");
  await app.driver.manage().setTimeouts({ script: 600000 });
  const outcome = await app.driver
    .executeAsyncScript(
      `const [cycles, key, done] = arguments;
     const { invoke } = window.__SONORIX__;
     const pause = (ms) => new Promise((r) => setTimeout(r, ms));
     const problems = [];
     // WebKit does not keep the order of an object's keys across the bridge: compare sorted.
     const canonical = (v) => JSON.stringify(v, (k, x) =>
       x && typeof x === 'object' && !Array.isArray(x) ? Object.fromEntries(Object.entries(x).sort()) : x);
     const expect = (what, got, want) => {
       if (canonical(got) !== canonical(want))
         problems.push(what + ': ' + JSON.stringify(got) + ' instead of ' + JSON.stringify(want));
     };
     let levels = 0;
     const firstBuffer = async () => {
       const seen = levels;
       for (let waited = 0; levels === seen && waited < 2000; waited += 5) await pause(5);
     };
     (async () => {
       await window.__SONORIX__.listen('audio-level', () => levels++);
       for (let i = 0; i < cycles; i++) {
         // A history the size a long-time user has: the page saves and reads it back often.
         const marker = { cycle: i, nested: { flag: true, none: null }, words: ['a', 'b'],
           history: Array.from({ length: 200 }, (_, n) => ({ id: 'r' + n, text: 'dictated text number ' + n, wasPolished: n % 2 === 0, timestamp: 1700000000000 + n })) };
         expect('store set', await invoke('plugin:store|set', { path: 'endurance.json', key: 'k', value: marker }), null);
         expect('store get', await invoke('plugin:store|get', { path: 'endurance.json', key: 'k' }), marker);
         expect('show', await invoke('show_overlay_no_focus', {}), null);
         expect('start', await invoke('start_recording', { deviceId: null }), null);
         await firstBuffer();
         await pause(20);
         expect('stop', await invoke('stop_recording', {}), null);
         const args = { apiKey: key, language: null, provider: 'custom', sttModel: null };
         expect('transcript', await invoke('process_audio', args), 'hello comma world period');
         const polishArgs = { text: 'hello, world.', apiKey: key, language: null, provider: 'custom', preset: null, intensity: 50 };
         const [polished, devices] = await Promise.all([
           invoke('polish_text', polishArgs),
           invoke('get_audio_devices', {}),
         ]);
         expect('polished', polished, 'Hello, world!');
         if (!Array.isArray(devices) || devices.length === 0) problems.push('devices: ' + JSON.stringify(devices));
         expect('topmost', await invoke('set_overlay_topmost', { topmost: true }), null);
         if (problems.length > 0) break;
       }
     })().then(() => done({ problems }), (e) => done({ problems: problems.concat(String(e)) }));`,
      CYCLES,
      FAKE_KEY,
    )
    .catch((error) => {
      throw new Error(`the application stopped answering: ${error}\n${app.stderr().slice(-2000)}`);
    });
  assert.deepEqual(outcome.problems, []);
  assert.equal(provider.uploads.length, CYCLES);
  assert.ok((await app.received("audio-level")).length >= CYCLES, "level events arrived");
  assert.equal((await app.received("polish-event")).length, CYCLES * provider.polishPieces.length);
  assert.deepEqual(await app.invoke("greet", { name: "still here" }), {
    ok: "Hello, still here! You've been greeted from C++!",
  });
});

test("a task's reply arrives after a quiet spell, and one whose page has reloaded is dropped", async () => {
  provider.polishPieces = ["Slow ", "answer"];
  provider.pieceDelayMs = 6500; // no other bridge traffic for about 13 s
  try {
    const polished = await app.invoke("polish_text", {
      text: "slow answer",
      apiKey: FAKE_KEY,
      language: null,
      provider: "custom",
      preset: null,
      intensity: 50,
    });
    assert.deepEqual(polished, { ok: "Slow answer" });
    assert.deepEqual(await app.invoke("greet", { name: "Ada" }), {
      ok: "Hello, Ada! You've been greeted from C++!",
    });

    provider.pieceDelayMs = 1000;
    const asked = provider.polishRequests.length;
    await app.driver.executeScript(`window.__SONORIX__.invoke("polish_text", arguments[0]);`, {
      text: "unheard answer",
      apiKey: FAKE_KEY,
      language: null,
      provider: "custom",
      preset: null,
      intensity: 50,
    });
    while (provider.polishRequests.length === asked) await new Promise((r) => setTimeout(r, 20));
    await app.driver.navigate().refresh();
    await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")');
    await new Promise((resolve) => setTimeout(resolve, 3000)); // the reply meets no page
    assert.deepEqual(await app.invoke("greet", { name: "Ada" }), {
      ok: "Hello, Ada! You've been greeted from C++!",
    });
  } finally {
    provider.polishPieces = ["Hello, ", "world", "!"];
    provider.pieceDelayMs = 0;
  }
});
