// "Paste with: Type the text" on KDE Plasma: the text goes to the focused native Wayland program
// as keys through the portal's remote-desktop keyboard, which can send only the keysyms on the
// keymap; the characters the keymap lacks reach the program through the clipboard, which is
// given back afterwards.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { App } from "../support/app.mjs";
import { configureLocalProvider, waitForIdle, waitForOverlay } from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import {
  CONTROL_SPACE,
  keys,
  screenshot,
  setClipboard,
  startTextField,
  waitForClipboard,
  watchClipboard,
} from "./kde_desktop.mjs";

let app;
let provider;

before(async () => {
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app, { pasteMethod: "type" });
});

after(async () => {
  await app?.stop();
  await provider?.close();
});

// Control+Space, speech, Control+Space; resolves once the overlay has shown `shown` and gone idle.
async function dictate(shown) {
  await keys(...CONTROL_SPACE);
  await waitForOverlay(app, (t) => t.includes("Recording..."), '"Recording..."');
  await speak("hello comma world period");
  await keys(...CONTROL_SPACE);
  await waitForOverlay(app, (t) => t.includes(shown), "the transcript");
  await waitForIdle(app);
}

test("typed, the text arrives key by key and the clipboard is never touched", async () => {
  const field = await startTextField();
  let watch;
  try {
    await setClipboard("what was on the clipboard");
    watch = await watchClipboard();
    await dictate("hello, world.");
    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    await sleep(600); // the overlay's cross-fade to the result
    await screenshot("kde-typed-ascii");
    for (const key of ["h", "comma", "period"])
      assert.ok(field.keysSeen.includes(key), `${key} came as a key (${field.keysSeen.join(" ")})`);
    assert.ok(!field.keysSeen.includes("v"), "nothing was pasted with Control+V");
    await sleep(1000); // a clipboard given back would be by now
    assert.deepEqual(watch.texts(), ["what was on the clipboard"]);
    assert.deepEqual(field.focusStates(), ["in"], "the field kept the focus throughout");
  } finally {
    watch?.stop();
    await field.close();
  }
});

test("typed, characters the keymap lacks arrive whole and the clipboard comes back", async () => {
  const text = "Grüße, naïve café ✓ 😀";
  provider.transcript = text;
  await setClipboard("what was on the clipboard");
  const field = await startTextField();
  try {
    await dictate(text);
    assert.equal(await field.waitForText(text), text);
    await sleep(600); // the overlay's cross-fade to the result
    await screenshot("kde-typed-unicode");
    assert.equal(await waitForClipboard("what was on the clipboard"), "what was on the clipboard");
    assert.deepEqual(field.focusStates(), ["in"], "the field kept the focus throughout");
  } finally {
    await field.close();
    provider.transcript = "hello comma world period";
  }
});
