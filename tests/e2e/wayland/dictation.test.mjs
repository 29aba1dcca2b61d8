// A whole dictation in a Wayland session (headless sway): Sonorix binds its keys in sway through
// sway's IPC and hears each press and release from it, the overlay is a layer surface that
// takes no focus, and the text is pasted into a native Wayland program through the Wayland
// clipboard and a virtual keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { App } from "../support/app.mjs";
import {
  chooseFromMenu,
  clickButton,
  configure,
  configureLocalProvider,
  waitForIdle,
  waitForOverlay,
} from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import {
  brightness,
  clipboard,
  control,
  endApplication,
  focusedApp,
  startAgain,
  keys,
  screenshot,
  setClipboard,
  startTextField,
  TARGET_APP,
  windowNames,
} from "./wayland_desktop.mjs";

// Where the layer surface stands on the 1280×800 output: bottom centre, 48 px above the edge.
const OVERLAY = { x: 440 + 40, y: 800 - 48 - 95 + 30, width: 320, height: 35 };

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

test("the session's backends are the Wayland ones", async () => {
  const { ok } = await app.invoke("get_desktop_session");
  assert.equal(ok.windowSystem, "wayland");
  assert.equal(ok.desktop, "sway");
  assert.equal(ok.hotkeys, "sway-ipc");
  assert.match(ok.description, /clipboard: wlr data-control; paste: Wayland virtual keyboard/);
  assert.match(ok.description, /overlay: layer shell/);
  assert.deepEqual(ok.limits, []);
});

test("Control+Space, speech, Control+Space: the text lands in the native Wayland program", async () => {
  const field = await startTextField();
  try {
    await setClipboard("what was on the clipboard");
    await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    assert.equal(await focusedApp(), TARGET_APP, "the overlay took no focus");
    assert.ok(!(await windowNames()).includes("Sonorix"), "the overlay is no ordinary window");
    const speaking = speak("hello comma world period");
    await sleep(800);
    const picture = await screenshot("wayland-overlay-recording");
    assert.ok(
      (await brightness(picture, OVERLAY)) < 0.35,
      "the dark overlay bar stands above the light text field",
    );
    await speaking;
    await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);

    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    await sleep(1200); // the previous text comes back once the paste fetched the new one
    assert.equal(clipboard(), "what was on the clipboard");
    assert.equal(await focusedApp(), TARGET_APP, "the target kept the focus");
    assert.ok(provider.uploads.at(-1).wav.seconds > 1, "speech was recorded");
  } finally {
    field.close();
  }
});

test("holding the keys records until they are released", async () => {
  await configure(app, { hotkeyMode: "hold" });
  const field = await startTextField();
  try {
    // One virtual keyboard holds the keys for the whole take, as a hand would.
    const holding = keys("-M", "ctrl", "-P", "space", "-s", "3500", "-p", "space", "-m", "ctrl");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello comma world period");
    await holding;
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);
    assert.equal(await field.waitForText("hello, world."), "hello, world.");
  } finally {
    field.close();
    await configure(app, { hotkeyMode: "toggle" });
  }
});

test("Escape or sonorix --cancel ends a recording without uploading it; Escape is the program's otherwise", async () => {
  const field = await startTextField();
  try {
    const uploads = provider.uploads.length;
    for (const cancel of [() => keys("-k", "Escape"), () => control("--cancel")]) {
      await control("--toggle");
      await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
      await sleep(500);
      await cancel();
      await waitForOverlay(
        app,
        (text) => !text.includes("Recording..."),
        "the end of the recording",
      );
    }
    await sleep(1000);
    assert.equal(provider.uploads.length, uploads);
    assert.equal(field.text(), "");
    assert.ok(!field.keysSeen.includes("Escape"), "Escape was taken while recording");

    // A new virtual keyboard's first key is lost unless the program had time to take its keymap.
    await keys("-s", "300", "-k", "Escape");
    await sleep(300);
    assert.ok(field.keysSeen.includes("Escape"), "Escape reaches the program after the recording");
  } finally {
    field.close();
  }
});

test("the settings come forward as an ordinary window that needs no lines to bind; the overlay returns", async () => {
  await startAgain();
  await waitForOverlay(app, (text) => text.includes("Audio Settings"), "the settings");
  for (let i = 0; i < 40 && (await focusedApp()) !== "com.sonorix.app"; i++) await sleep(50);
  assert.equal(await focusedApp(), "com.sonorix.app", "the settings window has the focus");
  await waitForOverlay(
    app,
    (t) => t.includes("Sonorix binds the hotkey in sway while it runs"),
    "the note on sway's bindings",
  );
  await sleep(600);
  await screenshot("wayland-settings-audio");

  // The advanced tab says which backends are in force.
  await app.driver.findElement(By.css('[role=tab][aria-label="Advanced"]')).click();
  const advanced = await waitForOverlay(
    app,
    (t) => t.includes("Desktop sway: windows: Wayland"),
    "the backends in force",
  );
  assert.match(advanced, /paste: Wayland virtual keyboard; overlay: layer shell/);
  await sleep(600);
  await screenshot("wayland-settings-advanced");
  await app.driver.findElement(By.css('[role=tab][aria-label="Audio"]')).click();

  await clickButton(app, "Close settings");
  await waitForOverlay(app, (t) => t.includes("Ready"), "the overlay");
  for (let i = 0; i < 40 && (await windowNames()).includes("Sonorix"); i++) await sleep(50);
  assert.ok(!(await windowNames()).includes("Sonorix"), "the overlay is a layer surface again");
  await sleep(600);
  await screenshot("wayland-overlay-ready");
});

test("the settings opened from the overlay's gear take the keys typed; closed, the next dictation lands in the program", async () => {
  const field = await startTextField();
  const typed = "sk-test-typed-on-sway";
  try {
    await chooseFromMenu(app, "Settings"); // the gear's menu
    await waitForOverlay(
      app,
      (text) => /Audio Settings|API Configuration/.test(text),
      "the settings",
    );
    for (let i = 0; i < 40 && (await focusedApp()) !== "com.sonorix.app"; i++) await sleep(50);
    assert.equal(await focusedApp(), "com.sonorix.app", "the settings have the keyboard");

    await app.driver.findElement(By.css("#settings-tab-api")).click();
    const keyField = await app.driver.findElement(By.css('input[aria-label="API Key"]'));
    await keyField.click();
    const keysBefore = field.keysSeen.length;
    await keys("-M", "ctrl", "-k", "a", "-m", "ctrl", "-k", "BackSpace", typed);
    for (let i = 0; i < 40 && (await keyField.getAttribute("value")) !== typed; i++)
      await sleep(50);
    assert.equal(await keyField.getAttribute("value"), typed, "the typed key in the key field");
    assert.equal(field.keysSeen.length, keysBefore, "no key reached the program behind");
    await screenshot("wayland-settings-from-gear-typed-key");
    await keys("-k", "Return"); // Enter saves the key

    await clickButton(app, "Close settings");
    for (let i = 0; i < 40 && (await focusedApp()) !== TARGET_APP; i++) await sleep(50);
    assert.equal(await focusedApp(), TARGET_APP, "the keyboard is back in the program");
    await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello comma world period");
    await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
    assert.equal(await field.waitForText("hello, world.", 15000), "hello, world.");
    assert.equal(provider.uploads.at(-1).authorization, `Bearer ${typed}`);
  } finally {
    field.close();
    await configureLocalProvider(app);
  }
});

test("a new hotkey is bound in sway in place of the old one, and Sonorix unbinds its keys when it quits", async () => {
  const field = await startTextField();
  try {
    assert.deepEqual(await app.invoke("set_hotkey", { hotkey: "Ctrl+Alt+D" }), {
      ok: "Ctrl+Alt+D",
    });
    await keys("-M", "ctrl", "-M", "alt", "-k", "d", "-m", "alt", "-m", "ctrl");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await control("--cancel");
    await waitForOverlay(app, (text) => !text.includes("Recording..."), "the end of the recording");

    // The old keys are the program's again.
    await keys("-s", "300", "-M", "ctrl", "-k", "space", "-m", "ctrl");
    await sleep(300);
    assert.ok(field.keysSeen.includes("space"), "Control+Space reaches the program");
    await app.invoke("set_hotkey", { hotkey: "Ctrl+Space" });

    // Ended as a logout or `kill` ends it.
    await endApplication();
    await app.stop();
    app = null;
    await keys(
      ...["-s", "300", "-M", "ctrl", "-M", "alt", "-k", "d", "-m", "alt", "-m", "ctrl"],
      ...["-M", "ctrl", "-k", "space", "-m", "ctrl"],
    );
    await sleep(300);
    assert.ok(field.keysSeen.includes("d"), "Control+Alt+D reaches the program after the exit");
    assert.equal(
      field.keysSeen.filter((key) => key === "space").length,
      2,
      field.keysSeen.join(" "),
    );
  } finally {
    field.close();
  }
});
