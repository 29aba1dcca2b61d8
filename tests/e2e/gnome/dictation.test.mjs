// Dictations on real GNOME Shell 43 (Wayland, headless): the hotkey is a GNOME custom shortcut
// that runs `sonorix --toggle`, the overlay an XWayland window that stays above without taking
// the focus, and the text goes into a native Wayland GTK field through XWayland's clipboard and
// keys sent through the desktop portal's remote desktop, which GNOME lets Sonorix use once the
// user agreed in its dialog.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { By } from "selenium-webdriver";
import { resolve } from "node:path";
import { App } from "../support/app.mjs";
import {
  chooseFromMenu,
  clickButton,
  configure,
  configureLocalProvider,
  overlayText,
  waitForOverlay,
} from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import {
  activeX11Window,
  addCustomShortcut,
  answerConsent,
  brightness,
  clipboard,
  control,
  customShortcuts,
  keys,
  pressHotkey,
  removeCustomShortcuts,
  screenshot,
  setClipboard,
  shortcutsGrabbed,
  startTextField,
  until,
  waitForDictationEnd,
  x11Window,
} from "./gnome_desktop.mjs";

const launcher = resolve(process.env.SONORIX_BINARY);

let app;
let provider;

before(async () => {
  await removeCustomShortcuts();
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app);
});

after(async () => {
  await app?.stop();
  await provider?.close();
  await removeCustomShortcuts();
});

// The shortcut "Add the Shortcut for Me" makes, for the tests that only use it.
async function sonorixShortcut() {
  if ((await customShortcuts()).some((shortcut) => shortcut.name === "Sonorix")) return;
  await shortcutsGrabbed(async () =>
    assert.deepEqual(await app.invoke("add_desktop_shortcut", { binding: "<Control>space" }), {
      ok: null,
    }),
  );
}

const recording = () =>
  waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');

test("the session's backends are GNOME's: XWayland windows, a custom shortcut, the portal's keys", async () => {
  const { ok } = await app.invoke("get_desktop_session");
  assert.equal(ok.desktop, "gnome");
  assert.equal(ok.windowSystem, "x11");
  assert.equal(ok.hotkeys, "desktop-binding");
  assert.equal(
    ok.description,
    "windows: X11; hotkeys: desktop key bindings; clipboard: X11 selection; " +
      "paste: desktop portal keyboard; overlay: keep-above",
  );
  assert.deepEqual(ok.limits, []);
});

test("Add the Shortcut for Me, then Control+Space twice: the text lands in the native Wayland field after GNOME's consent", async () => {
  // The settings' audio tab, brought forward by a second start as from the application menu.
  execFileSync(launcher, [], { stdio: "ignore" });
  await waitForOverlay(app, (text) => text.includes("Add the Shortcut for Me"), "the button");
  await shortcutsGrabbed(() => clickButton(app, "Add the Shortcut for Me"));
  await waitForOverlay(app, (t) => t.includes("Added to GNOME's keyboard shortcuts."), "added");
  assert.deepEqual(await customShortcuts(), [
    {
      path: "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/sonorix/",
      name: "Sonorix",
      command: `'${launcher}' --toggle`,
      binding: "<Control>space",
    },
  ]);
  await sleep(500); // the button's note fades in
  await screenshot("gnome-settings-shortcut-added");
  await clickButton(app, "Close settings");
  await waitForOverlay(app, (text) => text.includes("Ready"), "the overlay");

  const field = await startTextField();
  try {
    // Maximized with Super+Up, the field lies under the overlay, which stays above it.
    await keys("-M", "super", "-k", "Up", "-m", "super");
    const corner = { x: 1180, y: 700, width: 40, height: 40 };
    await until(
      async () => (await brightness(await screenshot("gnome-field-maximized"), corner)) > 0.9,
      "the field maximized",
    );
    await setClipboard("what was on the clipboard");
    await pressHotkey();
    await recording();
    const speaking = speak("hello comma world period");
    await sleep(800);
    const picture = await screenshot("gnome-overlay-recording");
    const overlay = await x11Window("Sonorix");
    assert.deepEqual([overlay.width, overlay.height], [400, 95]);
    const bar = { x: overlay.x + 40, y: overlay.y + 30, width: 200, height: 35 };
    assert.ok((await brightness(picture, bar)) < 0.35, "the dark overlay bar is above the field");
    assert.notEqual(await activeX11Window(), overlay.id, "the overlay is not the active window");
    await speaking;

    // The first paste of this start: GNOME asks in a dialog, which takes the focus; the overlay
    // says beforehand what to do in it.
    const beforePaste = field.focus.length;
    await pressHotkey();
    await field.waitForFocus("out", beforePaste);
    const explained = await waitForOverlay(
      app,
      (text) => text.includes("Allow remote interaction") && text.includes("Share"),
      "what to do in GNOME's dialog",
    );
    assert.match(explained, /GNOME/);
    await screenshot("gnome-consent-dialog");
    await answerConsent("share");

    assert.equal(await field.waitForText("hello, world."), "hello, world.");
    await until(
      async () => (await clipboard()) === "what was on the clipboard",
      "the clipboard back",
    );
    await waitForDictationEnd(app);
    assert.deepEqual(
      field.focus.map((change) => change.state),
      ["in", "out", "in"],
      "the field had the focus throughout, but for GNOME's dialog",
    );
    assert.ok(field.hasFocus());
    assert.ok(provider.uploads.at(-1).wav.seconds > 1, "speech was recorded");
    await screenshot("gnome-after-dictation");
  } finally {
    field.close();
  }
});

test("holding Control+Space starts one recording through GNOME's key repeat; a press after the release stops it", async () => {
  await sonorixShortcut();
  const field = await startTextField();
  try {
    const uploads = provider.uploads.length;
    // GNOME runs the shortcut's command again every 30 ms from 0.5 s on while the keys are held.
    const holding = pressHotkey({ holdMs: 1500 });
    await recording();
    const speaking = speak("hello comma world period");
    await holding;
    await sleep(1000);
    assert.match(await overlayText(app), /Recording\.\.\./, "still recording a second after");
    await screenshot("gnome-recording-after-held-shortcut");
    await speaking;
    await pressHotkey();
    // Granted at the first paste of this start: no dialog, the field keeps the focus.
    assert.equal(await field.waitForText("hello, world.", 15000), "hello, world.");
    await waitForDictationEnd(app);
    assert.equal(provider.uploads.length, uploads + 1, "one take was uploaded");
    assert.deepEqual(
      field.focus.map((change) => change.state),
      ["in"],
    );
  } finally {
    field.close();
  }
});

test("sonorix --cancel, from a custom shortcut or called directly, ends a recording without uploading it", async () => {
  await sonorixShortcut();
  await addCustomShortcut("sonorix-cancel", {
    name: "Sonorix: cancel the recording",
    command: `'${launcher}' --cancel`,
    binding: "<Control><Alt>c",
  });
  const field = await startTextField();
  try {
    const uploads = provider.uploads.length;
    for (const cancel of [
      () => keys("-M", "ctrl", "-M", "alt", "-k", "c", "-m", "alt", "-m", "ctrl"),
      () => control("--cancel"),
    ]) {
      await pressHotkey();
      await recording();
      await sleep(500);
      await cancel();
      await waitForOverlay(
        app,
        (text) => !text.includes("Recording..."),
        "the end of the recording",
      );
    }
    await sleep(1000);
    await screenshot("gnome-recording-cancelled");
    assert.equal(provider.uploads.length, uploads);
    assert.equal(field.text(), "");
    assert.ok(!field.keysSeen.includes("c"), "GNOME took the shortcut's keys");
  } finally {
    field.close();
  }
});

test("Type the text: letters the keymap lacks arrive whole, and the clipboard comes back", async () => {
  await sonorixShortcut();
  await configure(app, { pasteMethod: "type" });
  provider.transcript = "Grüße, naïve café ✓ 😀";
  const field = await startTextField();
  try {
    await setClipboard("kept on the clipboard");
    await pressHotkey();
    await recording();
    await speak("hello comma world period");
    await pressHotkey();
    assert.equal(
      await field.waitForText("Grüße, naïve café ✓ 😀", 15000),
      "Grüße, naïve café ✓ 😀",
    );
    await waitForDictationEnd(app);
    await until(async () => (await clipboard()) === "kept on the clipboard", "the clipboard back");
    await screenshot("gnome-typed-text");
  } finally {
    field.close();
    provider.transcript = "hello comma world period";
    await configure(app, { pasteMethod: "automatic" });
  }
});

test("closing the settings gives the keyboard back to the program behind them: the next dictation lands there", async () => {
  await sonorixShortcut();
  const field = await startTextField();
  try {
    execFileSync(launcher, [], { stdio: "ignore" });
    await waitForOverlay(app, (text) => text.includes("Audio Settings"), "the settings");
    await field.waitForFocus("out", 1);
    const closed = field.focus.length;
    await clickButton(app, "Close settings");
    await waitForOverlay(app, (text) => !text.includes("Audio Settings"), "the overlay");
    const back = await field.waitForFocus("in", closed, 5000).catch(() => null);
    await screenshot("gnome-settings-closed");
    const overlay = await x11Window("Sonorix");
    const holder =
      (await activeX11Window()) === overlay.id ? "Sonorix's overlay" : "another window";
    assert.ok(back, `the field did not get the focus back: ${holder} has it`);

    await pressHotkey();
    await recording();
    await speak("hello comma world period");
    await pressHotkey();
    assert.equal(await field.waitForText("hello, world.", 15000), "hello, world.");
  } finally {
    field.close();
  }
});

test("the settings opened from the overlay's gear take the keys typed; closed, the next dictation lands in the program", async () => {
  await sonorixShortcut();
  const field = await startTextField();
  const typed = "sk-test-typed-on-gnome";
  try {
    await chooseFromMenu(app, "Settings"); // the gear's menu
    await waitForOverlay(
      app,
      (text) => /Audio Settings|API Configuration/.test(text),
      "the settings",
    );
    await field.waitForFocus("out", 1);
    const window = await x11Window("Sonorix");
    await until(async () => (await activeX11Window()) === window.id, "the settings are active");
    const hints = execFileSync("xprop", ["-id", String(window.id), "WM_HINTS"], {
      encoding: "utf8",
    });
    assert.doesNotMatch(hints, /accepts input or input focus: False/);

    await app.driver.findElement(By.css("#settings-tab-api")).click();
    const keyField = await app.driver.findElement(By.css('input[aria-label="API Key"]'));
    await keyField.click();
    const keysBefore = field.keysSeen.length;
    await keys("-M", "ctrl", "-k", "a", "-m", "ctrl", "-k", "BackSpace", typed);
    await until(
      async () => (await keyField.getAttribute("value")) === typed,
      "the typed key in the key field",
    );
    await screenshot("gnome-settings-from-gear-typed-key");
    assert.equal(field.keysSeen.length, keysBefore, "no key reached the program behind");
    await keys("-k", "Return"); // Enter saves the key

    const closed = field.focus.length;
    await clickButton(app, "Close settings");
    await field.waitForFocus("in", closed, 5000);
    await pressHotkey();
    await recording();
    await speak("hello comma world period");
    await pressHotkey();
    assert.equal(await field.waitForText("hello, world.", 15000), "hello, world.");
    assert.equal(provider.uploads.at(-1).authorization, `Bearer ${typed}`);
  } finally {
    field.close();
    await configureLocalProvider(app);
  }
});
