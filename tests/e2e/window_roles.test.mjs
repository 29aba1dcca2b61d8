// The one window's roles on the X11 desktop, with a real program behind it: the settings and the
// history take the keyboard whichever way they are opened, and real keys typed then arrive in
// Sonorix, not in the program; the overlay never takes the keyboard (on start included), stands
// at its own place whenever it comes back, and stays above the other windows while a dictation
// runs and while its result shows.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { App, artifacts } from "./support/app.mjs";
import {
  chooseFromMenu,
  clickButton,
  configure,
  configureLocalProvider,
  reopenWizard,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { startTrayHost } from "./support/tray_host.mjs";
import {
  focusedWindowName,
  key,
  sleep,
  speak,
  startTextField,
  storedKey,
} from "./support/desktop.mjs";
import {
  acceptsFocus,
  clickWithPointer,
  eventually,
  isAbove,
  overlayAtItsPlace,
  overlayPlace,
  keptAbove,
  screenshotScreen,
  sonorixWindow,
} from "./support/x11_windows.mjs";

const run = promisify(execFile);
const TYPED_KEY = "sk-test-typed-by-keys";
const SETTINGS_SHOWN = /Audio Settings|API Configuration|AI Polish|Advanced/;

let app;
let provider;
let tray;
let front;

async function assertSonorixHasTheKeyboard() {
  await eventually(
    async () => (await focusedWindowName().catch(() => "")) === "Sonorix",
    "Sonorix has the keyboard",
  );
  assert.equal(await acceptsFocus(await sonorixWindow()), true, "the window accepts the keyboard");
}

const keyboardBackIn = (field) =>
  eventually(
    async () => (await focusedWindowName().catch(() => "")) === field.title,
    `the keyboard back in "${field.title}"`,
  );

async function openTextField(title) {
  const field = await startTextField(title);
  return Object.assign(field, { title });
}

/** The overlay's gear and its menu's "Settings", both with the real pointer. */
async function openFromGear() {
  const gear = await app.driver.findElement(By.css('button[aria-label="Menu"]'));
  await clickWithPointer(app, gear, await sonorixWindow());
  await app.waitFor(
    'return document.querySelector("[role=menu]")?.getAttribute("aria-hidden") === "false"',
  );
  await sleep(200); // the menu has faded in
  const item = await app.driver.findElement(
    By.xpath('//*[@role="menu"]/*[@role="menuitem"][normalize-space(.)="Settings"]'),
  );
  await clickWithPointer(app, item, await sonorixWindow());
}

before(async () => {
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  tray = startTrayHost();
  assert.equal(await tray.ready, "watcher-ready");
  // A set-up that is done: Sonorix starts as the overlay, not as the first-run wizard.
  const folder = join(process.env.XDG_DATA_HOME, "com.sonorix.app");
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, "settings.json"),
    JSON.stringify({ hasCompletedOnboarding: true, apiProvider: "custom", sttModel: "whisper-1" }),
  );
  front = await openTextField("Program In Front");
  app = await App.start();
  assert.match(await tray.ask("wait-registered"), /^registered /);
});

after(async () => {
  front?.close();
  await app?.stop();
  tray?.stop();
  await provider?.close();
});

test("on start the program in front keeps the keyboard and the overlay stands at its place", async () => {
  await sleep(500); // the window is mapped and the page has sized it
  assert.equal(await focusedWindowName(), front.title);
  await overlayAtItsPlace();
  await configureLocalProvider(app);
  assert.equal(await focusedWindowName(), front.title);
  front.close();
  front = null;
});

const waysIn = [
  { way: "the overlay's gear", open: openFromGear, screenshot: "settings-from-gear-typed-key" },
  { way: "a left click on the tray icon", open: () => tray.ask("activate") },
  { way: "the tray menu's Settings", open: () => tray.ask("click Settings") },
  { way: "a second start of sonorix", open: () => run(process.env.SONORIX_BINARY, []) },
  {
    way: "Control+Space without a key",
    prepare: async () => {
      await run("secret-tool", ["clear", "service", "sonorix", "username", "custom_api_key"]);
      await configure(app, {});
    },
    open: () => key("ctrl+space"),
  },
];

for (const [index, { way, prepare, open, screenshot }] of waysIn.entries()) {
  test(`opened from ${way}, the settings take real keys; closed, a dictation goes to the program`, async () => {
    await prepare?.();
    const field = await openTextField(`Program Behind ${index + 1}`);
    try {
      await open();
      await waitForOverlay(app, (text) => SETTINGS_SHOWN.test(text), "the settings");
      await assertSonorixHasTheKeyboard();

      await app.driver.findElement(By.css("#settings-tab-api")).click();
      const keyField = await app.driver.findElement(By.css('input[aria-label="API Key"]'));
      await keyField.click();
      await key("ctrl+a", "BackSpace");
      await run("xdotool", ["type", "--delay", "20", TYPED_KEY]);
      await eventually(
        async () => (await keyField.getAttribute("value")) === TYPED_KEY,
        "the typed key in the key field",
      );
      if (screenshot) {
        await app.driver.findElement(By.xpath('//button[normalize-space()="Show"]')).click();
        await app.screenshot(screenshot);
        await screenshotScreen(artifacts, `${screenshot}-screen`);
      }
      await keyField.click();
      await key("Return"); // Enter saves the key
      await eventually(async () => (await storedKey("custom")) === TYPED_KEY, "the key stored");

      await app.driver.findElement(By.css("#settings-tab-audio")).click();
      const recorder = await app.driver.findElement(By.css('[data-testid="hotkey-recorder"]'));
      await recorder.click();
      await waitForOverlay(app, (text) => text.includes("Press a combination"), "the recorder");
      await key("ctrl+alt+k");
      await eventually(
        async () => /Ctrl\s*\+\s*Alt\s*\+\s*K/.test(await recorder.getText()),
        "the recorder took Control+Alt+K",
      );

      await clickButton(app, "Close settings");
      await keyboardBackIn(field);
      await overlayAtItsPlace();

      await key("ctrl+alt+k");
      await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
      assert.equal(await focusedWindowName(), field.title, "the overlay took no keyboard");
      await speak("hello comma world period");
      await key("ctrl+alt+k");
      await waitForIdle(app);
      await sleep(1200); // the paste and the clipboard restore
      assert.equal(provider.uploads.at(-1).authorization, `Bearer ${TYPED_KEY}`);
      assert.equal(await field.text(), "hello, world.", "only the dictation reached the program");
    } finally {
      field.close();
      await configureLocalProvider(app, { hotkey: "Ctrl+Space" });
    }
  });
}

test("opened from the tray menu's History, the history takes the keys; closed, they go back", async () => {
  const field = await openTextField("Program Behind History");
  try {
    assert.equal(await tray.ask("click History"), "ok");
    await app.waitFor('return !!document.querySelector("[aria-label=History]")');
    await assertSonorixHasTheKeyboard();
    await run("xdotool", ["type", "--delay", "20", "not for the program"]);
    await clickButton(app, "Close history");
    await keyboardBackIn(field);
    await overlayAtItsPlace();
    assert.equal(await field.text(), "", "no key reached the program");
  } finally {
    field.close();
  }
});

test("the overlay stays above a window raised over it while recording and while the result shows", async () => {
  const field = await openTextField("Raised Over The Overlay");
  try {
    const place = await overlayPlace();
    await run("xdotool", ["windowmove", field.id, String(place.x + 120), String(place.y - 40)]);
    const raise = () => run("xdotool", ["windowactivate", "--sync", field.id]);

    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    const overlay = await sonorixWindow();
    await raise();
    await sleep(300); // the window manager has restacked
    assert.ok(await isAbove(overlay, field.id), "above the raised window while recording");

    await speak("hello comma world period");
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the result");
    await raise();
    await sleep(300);
    assert.ok(await isAbove(overlay, field.id), "above the raised window while the result shows");
    await screenshotScreen(artifacts, "overlay-above-window-with-result");

    // Idle, the overlay leaves the top band and other windows may cover it.
    await eventually(async () => !(await keptAbove(overlay)), "the overlay let go", 15000);
    await raise();
    await eventually(() => isAbove(field.id, overlay), "the raised window over the idle overlay");
    await waitForIdle(app);
    assert.equal(await field.text(), "hello, world.");
  } finally {
    field.close();
    if ((await app.driver.executeScript("return document.body.innerText")).includes("Recording"))
      await key("Escape");
  }
});

test("after the settings and after the wizard, the overlay is back at its own place", async () => {
  const field = await openTextField("Program Behind The Wizard");
  try {
    // The user moved the settings to a corner; the overlay does not follow them there.
    await openFromGear();
    await waitForOverlay(app, (text) => SETTINGS_SHOWN.test(text), "the settings");
    await run("xdotool", ["windowmove", String(await sonorixWindow()), "0", "0"]);
    await sleep(300);
    await clickButton(app, "Close settings");
    await keyboardBackIn(field);
    await overlayAtItsPlace();
    await screenshotScreen(artifacts, "overlay-place-after-settings");

    await reopenWizard(app);
    await assertSonorixHasTheKeyboard();
    await run("xdotool", ["windowmove", String(await sonorixWindow()), "0", "0"]);
    await sleep(300);
    await configure(app, { hasCompletedOnboarding: true });
    await keyboardBackIn(field);
    await overlayAtItsPlace();
    await screenshotScreen(artifacts, "overlay-place-after-wizard");
  } finally {
    field.close();
  }
});
