// A whole dictation on KDE Plasma (real KWin 5.27 with the desktop portal and KDE's backend): the
// hotkey comes through the portal's global shortcuts, which KWin's kglobalaccel holds, the
// overlay is a layer surface that takes no focus, and the text is pasted into a native Wayland
// program through wlr data-control and the portal's remote-desktop keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { App } from "../support/app.mjs";
import {
  configure,
  configureLocalProvider,
  waitForIdle,
  waitForOverlay,
} from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import {
  brightness,
  dictationComponent,
  control,
  CONTROL_SPACE,
  CTRL_ALT_X,
  CTRL_SPACE,
  endApplication,
  keys,
  screenshot,
  setClipboard,
  setShortcut,
  startTextField,
  waitForClipboard,
} from "./kde_desktop.mjs";

// Where the layer surface stands on the 1280×800 output: bottom centre, 48 px above the edge.
const OVERLAY = { x: 440 + 40, y: 800 - 48 - 95 + 30, width: 320, height: 35 };
const ABOVE_OVERLAY = { x: OVERLAY.x, y: OVERLAY.y - 80, width: OVERLAY.width, height: 35 };

let app;
let provider;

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

const recording = () => waitForOverlay(app, (t) => t.includes("Recording..."), '"Recording..."');
const notRecording = () =>
  waitForOverlay(app, (t) => !t.includes("Recording..."), "the end of the recording");

test("the session's backends are Plasma's: native windows, the portal's shortcuts and keyboard", async () => {
  const { ok } = await app.invoke("get_desktop_session");
  assert.equal(ok.windowSystem, "wayland");
  assert.equal(ok.desktop, "kde");
  assert.equal(ok.hotkeys, "portal");
  assert.equal(
    ok.description,
    "windows: Wayland; hotkeys: desktop portal shortcuts; clipboard: wlr data-control; " +
      "paste: desktop portal keyboard; overlay: layer shell",
  );
  assert.deepEqual(ok.limits, []);
  assert.ok(await dictationComponent(CTRL_SPACE), "KWin holds Control+Space for Sonorix");
});

test("Control+Space, speech, Control+Space: the text lands in the native Wayland program", async () => {
  const field = await startTextField();
  try {
    await setClipboard("what was on the clipboard");
    await keys(...CONTROL_SPACE);
    await recording();
    const speaking = speak("hello comma world period");
    await sleep(800);
    const picture = await screenshot("kde-overlay-recording");
    assert.ok((await brightness(picture, ABOVE_OVERLAY)) > 0.9, "the text field is behind");
    assert.ok(
      (await brightness(picture, OVERLAY)) < 0.35,
      "the dark overlay bar stands above the light text field",
    );
    await speaking;
    await keys(...CONTROL_SPACE);
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);

    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    await sleep(600); // the overlay's cross-fade to the result
    await screenshot("kde-overlay-result");
    // The previous text comes back once the paste fetched the new one.
    assert.equal(await waitForClipboard("what was on the clipboard"), "what was on the clipboard");
    assert.deepEqual(field.focusStates(), ["in"], "the field kept the focus throughout");
    assert.ok(
      !field.keysSeen.includes("space"),
      "Control+Space was the shortcut's, not the field's",
    );
    assert.ok(provider.uploads.at(-1).wav.seconds > 1, "speech was recorded");
  } finally {
    await field.close();
  }
});

test("holding Control+Space records until the keys are released", async () => {
  await configure(app, { hotkeyMode: "hold" });
  const field = await startTextField();
  try {
    const uploads = provider.uploads.length;
    // KWin repeats the held keys meanwhile: the portal says Activated again and again.
    const holding = keys("-M", "ctrl", "-P", "space", "-s", "3500", "-p", "space", "-m", "ctrl");
    await recording();
    const speaking = speak("hello comma world period");
    await sleep(800);
    await screenshot("kde-overlay-hold-to-talk");
    await speaking;
    await holding;
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);
    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    assert.equal(provider.uploads.length, uploads + 1, "one recording");
    assert.ok(
      provider.uploads.at(-1).wav.seconds > 3,
      `the recording lasted as long as the hold (${provider.uploads.at(-1).wav.seconds} s)`,
    );
  } finally {
    await field.close();
    await configure(app, { hotkeyMode: "toggle" });
  }
});

test("a Control+Space held for 1.5 s starts one recording, which the next press stops", async () => {
  const field = await startTextField();
  try {
    await app.listen("hotkey-pressed");
    const uploads = provider.uploads.length;
    const speaking = speak("hello comma world period");
    await keys("-M", "ctrl", "-P", "space", "-s", "1500", "-p", "space", "-m", "ctrl");
    // Still recording once the timer has passed the hold: the repeats stopped nothing.
    await waitForOverlay(app, (t) => /Recording\.\.\.\s*00:0[2-9]/.test(t), "a recording past 2 s");
    await screenshot("kde-overlay-held-toggle");
    assert.equal((await app.received("hotkey-pressed")).length, 1, "one press reached the page");
    assert.equal(provider.uploads.length, uploads, "nothing was sent while the keys were held");
    await speaking;

    await keys(...CONTROL_SPACE);
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);
    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    assert.equal(provider.uploads.length, uploads + 1, "one recording");
  } finally {
    await field.close();
  }
});

test("sonorix --cancel, or the portal's cancel shortcut once it has a key, ends a recording without uploading it", async () => {
  const component = await dictationComponent(CTRL_SPACE);
  assert.ok(component, "KWin holds Control+Space for Sonorix");
  // As System Settings → Shortcuts gives "Cancel the recording" a key.
  await setShortcut(component, "cancel", [CTRL_ALT_X]);
  const field = await startTextField();
  try {
    const uploads = provider.uploads.length;
    const cancels = [
      () => control("--cancel"),
      () => keys("-M", "ctrl", "-M", "alt", "-k", "x", "-m", "alt", "-m", "ctrl"),
    ];
    for (const cancel of cancels) {
      await keys(...CONTROL_SPACE);
      await recording();
      await sleep(500);
      await cancel();
      await notRecording();
    }
    await sleep(1000); // an upload would have started by now, and the overlay faded to Ready
    await screenshot("kde-overlay-cancelled");
    assert.equal(provider.uploads.length, uploads);
    assert.equal(field.text(), "");
    assert.ok(!field.keysSeen.includes("x"), "Control+Alt+X was the shortcut's, not the field's");
    assert.deepEqual(field.focusStates(), ["in"], "the field kept the focus throughout");
  } finally {
    await setShortcut(component, "cancel", []);
    await field.close();
  }
});

test("Sonorix ended and started again gets Control+Space back", async () => {
  await endApplication(app);
  await app.stop();
  app = null;
  app = await App.start();
  await waitForOverlay(app, (t) => t.includes("Ready"), "the overlay");
  const field = await startTextField();
  try {
    await screenshot("kde-overlay-ready-after-restart");
    await keys(...CONTROL_SPACE);
    await recording();
    await control("--cancel");
    await notRecording();
  } finally {
    await field.close();
  }
});
