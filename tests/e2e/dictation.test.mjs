// A whole dictation with the real application on the headless desktop: the global key, the
// virtual microphone, a local provider, the paste into another program. With
// SONORIX_DOCS_SCREENSHOTS=<folder> the README's pictures of the overlay are written there too.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { App } from "./support/app.mjs";
import {
  configure,
  configureLocalProvider,
  FAKE_KEY,
  overlayText,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import {
  clipboard,
  descendants,
  focusedWindowName,
  key,
  listenToSpeakers,
  setClipboard,
  sleep,
  speak,
  startTextField,
} from "./support/desktop.mjs";

let app;
let provider;

/** From now on, counts the Web Animations that the page's scripts make. */
function countScriptAnimations(app) {
  return app.driver.executeScript(`
    window.__scriptAnimations = 0;
    const animate = Element.prototype.animate;
    Element.prototype.animate = function (...args) {
      window.__scriptAnimations++;
      return animate.apply(this, args);
    };`);
}

const scriptAnimations = (app) => app.driver.executeScript("return window.__scriptAnimations");

before(async () => {
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app);
});

after(async () => {
  await app?.stop();
  await provider?.close();
});

test("Control+Space, speech, Control+Space: the text lands in the focused program", async () => {
  const field = await startTextField("Dictation Target");
  try {
    await setClipboard("what was on the clipboard");
    await countScriptAnimations(app);
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    assert.equal(await focusedWindowName(), "Dictation Target", "the overlay took no focus");
    await app.listen("audio-level");
    const speaking = speak("hello comma world period");
    await app.waitFor(
      'return (window.__received["audio-level"] || []).slice(-3).some((level) => level > 0.02)',
    ); // the voice is in the level bars
    await app.screenshot("overlay-recording", { docs: true });
    await speaking;
    const timer = await overlayText(app);
    assert.match(timer, /0:0[1-9]|00:0[1-9]/, "the timer runs");
    provider.transcriptionDelayMs = 2000; // long enough to photograph the processing state
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    await sleep(600); // the change of state has faded in
    await app.screenshot("overlay-processing", { docs: true });
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await sleep(400); // the text has faded in
    await app.screenshot("overlay-result", { docs: true });
    const copyButtons = await app.driver.executeScript(
      `return [...document.querySelectorAll("button[aria-label^=Copy]")].map((b) => b.ariaLabel)`,
    );
    assert.deepEqual(copyButtons, ["Copy text"], "the result has one copy button, beside the text");
    await waitForIdle(app);
    await sleep(1500); // the paste and the clipboard restore

    const upload = provider.uploads.at(-1);
    assert.equal(upload.authorization, `Bearer ${FAKE_KEY}`);
    assert.equal(upload.parts.model.data.toString(), "whisper-1");
    assert.equal(upload.wav.channels, 1);
    assert.equal(upload.wav.sampleRate, 44100);
    assert.equal(upload.wav.bits, 16);
    assert.ok(upload.wav.seconds > 1, `speech was recorded (${upload.wav.seconds} s)`);
    assert.ok(upload.wav.rms > 0.01, "the upload is not silence");

    assert.equal(await field.text(), "hello, world.");
    assert.equal(clipboard(), "what was on the clipboard");
    // The web view keeps memory of every Web Animation a script makes: over hundreds of
    // dictations that added up to tens of megabytes, so the overlay moves by other means.
    assert.equal(await scriptAnimations(app), 0, "Web Animations made by the page's scripts");
  } finally {
    provider.transcriptionDelayMs = 0;
    field.close();
  }
});

// The cues come from the core, through the sound server: the page asks for them and opens no
// audio output of its own, so its process never loads GStreamer's audio output.
test("both cues are heard on the speakers and the web process maps no audio sink", async () => {
  const field = await startTextField("Cue Target");
  const speakers = listenToSpeakers();
  try {
    await configure(app, { audioFeedbackEnabled: true, audioFeedbackVolume: 0.5 });
    const started = Date.now();
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("cues");
    const stopped = Date.now();
    await key("ctrl+space");
    await waitForIdle(app);
    await sleep(1500); // the stop cue has ended
    const heard = speakers.onsets.filter((onset) => onset > started);
    assert.ok(heard.length >= 2, `a start and a stop cue: ${heard.length} sounds heard`);
    assert.ok(heard[0] < stopped, "the start cue plays while recording");
    assert.ok(heard.at(-1) > stopped, "the stop cue plays after the stop");
    const web = descendants(app.driverProcess.pid).find((p) => p.comm === "WebKitWebProces");
    assert.ok(web, "a web process runs under the application");
    const audioSinks = readFileSync(`/proc/${web.pid}/maps`, "utf8")
      .split("\n")
      .filter((line) => /libgst(pulseaudio|autodetect|alsa)\.so/.test(line));
    assert.deepEqual(audioSinks, [], "GStreamer's audio output in the web process");
  } finally {
    speakers.stop();
    field.close();
  }
});

// The HTTP transfers run in a helper process that a take holds from its recording's start and
// that ends soon after the text: libcurl and its TLS libraries never enter the core.
test("a take's requests run in the HTTP helper, which ends after the text", async () => {
  const field = await startTextField("Helper Target");
  const helpers = () => descendants(app.driverProcess.pid).filter((p) => p.comm === "sonorix-http");
  const dictate = async (words) => {
    await speak(words);
    await key("ctrl+space");
    await waitForIdle(app);
  };
  try {
    // The first take tells the client which server the next ones go to.
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await dictate("first");
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    let held = [];
    for (let i = 0; i < 100 && held.length === 0; i++) {
      held = helpers();
      if (held.length === 0) await sleep(20);
    }
    assert.equal(held.length, 1, "one HTTP helper runs while the take records");
    await dictate("helper");
    let left = helpers();
    for (let i = 0; i < 250 && left.length > 0; i++) {
      await sleep(20);
      left = helpers();
    }
    assert.deepEqual(left, [], "the HTTP helper has ended");
    const core = descendants(app.driverProcess.pid).find((p) => p.comm === "sonorix-app");
    assert.ok(core, "the core runs under the driver");
    const curl = readFileSync(`/proc/${core.pid}/maps`, "utf8")
      .split("\n")
      .filter((line) => /libcurl|libssl|libcrypto/.test(line));
    assert.deepEqual(curl, [], "HTTP and TLS libraries in the core");
  } finally {
    field.close();
  }
});

test("the vocabulary goes with the upload and to polish; a replacement fixes a misspelt term", async () => {
  await configureLocalProvider(app, {
    vocabulary: ["Sonorix", "kubectl", "Nguyễn"],
    replacements: [{ from: "sonoriks", to: "Sonorix" }],
    polishEnabled: true,
  });
  provider.transcript = "ask sonoriks about cube control period";
  provider.polishPieces = ["Ask Sonorix ", "about kubectl."];
  const field = await startTextField("Vocabulary Target");
  try {
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("ask sonorix about kubectl");
    await key("ctrl+space");
    await waitForIdle(app);
    await sleep(1200);

    const upload = provider.uploads.at(-1);
    assert.equal(upload.parts.prompt.data.toString(), "Sonorix, kubectl, Nguyễn");
    const polish = provider.polishRequests.at(-1);
    // Polish receives the replaced transcript and the request to keep the terms.
    assert.match(polish.messages[1].content, /Text: ask Sonorix about cube control\.$/);
    assert.match(
      polish.messages[0].content,
      /Keep these terms exactly as written: Sonorix, kubectl, Nguyễn\./,
    );
    assert.equal(await field.text(), "Ask Sonorix about kubectl.");

    // Without polish, the replaced transcript is what arrives.
    await configure(app, { polishEnabled: false });
    await field.close();
    const plain = await startTextField("Vocabulary Target Plain");
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("ask sonorix");
    await key("ctrl+space");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(await plain.text(), "ask Sonorix about cube control.");
    plain.close();
  } finally {
    field.close();
    provider.transcript = "hello comma world period";
    provider.polishPieces = ["Hello, ", "world", "!"];
    await configure(app, { vocabulary: [], replacements: [], polishEnabled: false });
  }
});

test("with polish on, the streamed text grows in the overlay and the polished text is pasted", async () => {
  await configure(app, { polishEnabled: true });
  const field = await startTextField("Polish Target");
  try {
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello comma world period");
    await key("ctrl+space");
    await waitForOverlay(
      app,
      (text) => text.includes("Hello, world") && !text.includes("Hello, world!"),
      "a partial polish",
      15000,
    );
    await app.screenshot("overlay-polishing");
    await waitForOverlay(app, (text) => text.includes("Hello, world!"), "the polished text");
    await waitForIdle(app);
    await sleep(1500);
    assert.equal(provider.polishRequests.at(-1).stream, true);
    assert.equal(await field.text(), "Hello, world!");
  } finally {
    field.close();
    await configure(app, { polishEnabled: false });
  }
});

test("Escape cancels a recording without uploading it", async () => {
  const field = await startTextField("Cancel Target");
  try {
    const uploads = provider.uploads.length;
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await sleep(500);
    await key("Escape");
    await waitForOverlay(app, (text) => !text.includes("Recording..."), "the end of the recording");
    await sleep(1000);
    assert.equal(provider.uploads.length, uploads);
    assert.equal(await field.text(), "");
  } finally {
    field.close();
  }
});

test("a rate-limited provider shows the countdown", async () => {
  const field = await startTextField("Rate Target");
  provider.mode = "rate-limit";
  try {
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello");
    await key("ctrl+space");
    const text = await waitForOverlay(app, (t) => /Rate limited/.test(t), "the rate-limit message");
    assert.match(text, /\d+\s*s/, "a countdown in seconds");
    await sleep(600); // the message has faded in
    await app.screenshot("overlay-rate-limited", { docs: true });
  } finally {
    provider.mode = "ok";
    field.close();
  }
});

test("without a key the overlay asks for one and nothing is recorded", async () => {
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: "" }), {
    ok: null,
  });
  await configure(app, {});
  const uploads = provider.uploads.length;
  await key("ctrl+space");
  await waitForOverlay(app, (text) => text.includes("API key required"), '"API key required"');
  await app.screenshot("overlay-no-key");
  assert.equal(provider.uploads.length, uploads);
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY }), {
    ok: null,
  });
});
