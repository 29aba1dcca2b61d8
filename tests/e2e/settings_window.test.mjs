// The settings window in the real application: its size and tabs, the microphone test while it
// is open, every control written to settings.json, start at login through the XDG autostart
// entry, and "Clear All Data" bringing the first-run wizard back while the keys stay stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { chooseFromMenu, configure } from "./support/overlay.mjs";
import { key, sleep, speak, storedKey } from "./support/desktop.mjs";

const FAKE_KEY = "gsk_FAKE_test_0000000000";
const settingsPath = join(process.env.XDG_DATA_HOME, "com.sonorix.app", "settings.json");
const autostartDir = join(process.env.XDG_CONFIG_HOME, "autostart");
let app;

const find = (css) => app.driver.findElement(By.css(css));
const findAll = (css) => app.driver.findElements(By.css(css));

function storedSettings() {
  return existsSync(settingsPath) ? JSON.parse(readFileSync(settingsPath, "utf8")) : {};
}

async function waitFor(what, predicate, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await predicate();
    if (last) return last;
    await sleep(50);
  }
  assert.fail(`${what} never happened`);
}

async function waitForStored(name, value) {
  await waitFor(`settings.json ${name} = ${JSON.stringify(value)}`, () => {
    const stored = storedSettings();
    return name in stored && Object.is(stored[name], value);
  });
}

async function windowSize() {
  const { ok } = await app.invoke("plugin:window|inner_size");
  return ok;
}

async function waitForWindowSize(width, height) {
  await waitFor(`a ${width}×${height} window`, async () => {
    const size = await windowSize();
    return size.width === width && size.height === height;
  });
}

function autostartEntries() {
  return existsSync(autostartDir)
    ? readdirSync(autostartDir).filter((name) => name.endsWith(".desktop"))
    : [];
}

async function pageReady() {
  await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")', 15000);
}

const title = async () => (await find("[data-testid=settings-window] h1")).getText();

async function openFromGear() {
  if ((await findAll("[data-testid=settings-window]")).length > 0) await closeSettings();
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await waitForWindowSize(700, 550);
}

async function closeSettings() {
  await (await find('button[aria-label="Close settings"]')).click();
  await app.waitFor('return !!document.querySelector("[data-testid=overlay-bar]")');
  await waitForWindowSize(400, 95);
}

async function showTab(name) {
  await (await find(`[role=tab][aria-label="${name}"]`)).click();
  await sleep(250); // the content fades in
}

// Switches and radios carry their role; sliders are range inputs.
const selector = (role, name) =>
  role === "slider"
    ? `input[type=range][aria-label="${name}"]`
    : `[role=${role}][aria-label="${name}"]`;
const control = (role, name) => find(selector(role, name));

async function pressKeys(element, ...keys) {
  await element.click();
  await element.sendKeys(...keys);
}

before(async () => {
  app = await App.start();
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "groq", key: FAKE_KEY }), {
    ok: null,
  });
  await configure(app, { hasCompletedOnboarding: true, apiProvider: "groq" });
});

after(async () => {
  await app?.stop();
});

test("the gear opens 700×550 at the tab last used; every tab pictured", async () => {
  await openFromGear();
  assert.equal(await title(), "Audio Settings");
  await app.screenshot("settings-audio", { docs: true });
  await app.driver.executeScript(
    'const box = document.querySelector("[role=tabpanel]"); box.scrollTop = box.scrollHeight;',
  );
  await sleep(100);
  await app.screenshot("settings-audio-end");

  for (const [tab, heading, picture] of [
    ["API", "API Configuration", "settings-api"],
    ["Polish", "AI Polish", "settings-polish"],
    ["Vocabulary", "Vocabulary", "settings-vocabulary-empty"],
    ["Advanced", "Advanced", "settings-advanced"],
  ]) {
    await showTab(tab);
    assert.equal(await title(), heading);
    await app.screenshot(picture, { docs: true });
  }

  // A tooltip after the pointer rests on a switch.
  await app.driver
    .actions()
    .move({ origin: await control("switch", "Keep History") })
    .perform();
  await app.waitFor(
    'return document.querySelector("[role=tooltip]")?.textContent === "Enable history"',
    2000,
  );
  await app.screenshot("settings-advanced-tooltip");
  await app.driver.actions().move({ x: 5, y: 5 }).perform();

  await closeSettings();
  await openFromGear();
  assert.equal(await title(), "Advanced");
  await closeSettings();
});

test("the microphone test runs while the window is open and stops when it closes", async () => {
  await app.listen("mic-test-level");
  await openFromGear();
  await showTab("Audio");
  let peak = 0;
  const speech = speak("testing the microphone one two three");
  for (let i = 0; i < 60; i++) {
    const now = Number(await (await find("[role=meter]")).getAttribute("aria-valuenow"));
    peak = Math.max(peak, now);
    if (peak > 10) break;
    await sleep(50);
  }
  if (peak > 10) await app.screenshot("settings-audio-mic-test");
  await speech;
  assert.ok(peak > 10, `the meter moved with speech (peak ${peak})`);
  assert.ok((await app.received("mic-test-level")).length > 10, "the core sent test levels");

  await closeSettings();
  await sleep(300);
  await app.listen("mic-test-level"); // starts counting afresh
  await sleep(700);
  assert.deepEqual(await app.received("mic-test-level"), [], "no test levels after closing");
});

test('"API key required" opens the API tab', async () => {
  await configure(app, { apiProvider: "openai" }); // no OpenAI key is stored
  await key("ctrl+space");
  await app.waitFor('return document.body.innerText.includes("API key required")', 5000);
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")', 10000);
  await waitForWindowSize(700, 550);
  assert.equal(await title(), "API Configuration");
  await closeSettings();
  await configure(app, { apiProvider: "groq" });
});

test("every control of the audio, polish and advanced tabs lands in settings.json", async () => {
  await openFromGear();
  await showTab("Audio");

  await (await find("#settings-language")).click();
  await (await find('#settings-language option[value="ja"]')).click();
  await waitForStored("language", "ja");
  await (await find('#settings-language option[value=""]')).click();
  await waitForStored("language", "");

  const volume = await control("slider", "Volume");
  await pressKeys(volume, Key.HOME);
  await waitForStored("audioFeedbackVolume", 0);
  await volume.sendKeys(Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
  await waitForStored("audioFeedbackVolume", 0.03);

  const duration = await control("slider", "Max Recording Duration");
  await pressKeys(duration, Key.END);
  await waitForStored("maxDuration", 600);
  assert.ok((await (await find("[role=tabpanel]")).getText()).includes("10:00"));
  await duration.sendKeys(Key.HOME, Key.ARROW_RIGHT);
  await waitForStored("maxDuration", 60);

  await (await control("switch", "Play sound on record start/stop")).click();
  await waitForStored("audioFeedbackEnabled", false);
  assert.equal((await findAll(selector("slider", "Volume"))).length, 0);

  await showTab("Polish");
  await (await control("switch", "AI Polish")).click();
  await waitForStored("polishEnabled", true);
  await (
    await app.driver.findElement(By.xpath('//button[@role="radio"][normalize-space(.)="Casual"]'))
  ).click();
  await waitForStored("polishPreset", "Casual");
  const intensity = await control("slider", "Refinement Intensity");
  await pressKeys(intensity, Key.END, Key.ARROW_LEFT);
  await waitForStored("polishIntensity", 99);
  await app.screenshot("settings-polish-on");
  await (await control("switch", "AI Polish")).click();
  await waitForStored("polishEnabled", false);

  await showTab("Advanced");
  await (await find('#settings-paste-method option[value="control-shift-v"]')).click();
  await waitForStored("pasteMethod", "control-shift-v");
  await (await find('#settings-paste-method option[value="automatic"]')).click();
  await waitForStored("pasteMethod", "automatic");
  await (await control("switch", "Keep History")).click();
  await waitForStored("keepHistory", true);
  await (await control("switch", "Auto-Copy to Clipboard")).click();
  await waitForStored("autoCopy", true);

  // The keyboard moves the focus: a ring and the switch's tooltip show.
  await (await control("switch", "Auto-Copy to Clipboard")).sendKeys(Key.chord(Key.SHIFT, Key.TAB));
  await app.waitFor(
    'return document.querySelector("[role=tooltip]")?.textContent === "Disable history"',
    2000,
  );
  await app.screenshot("settings-keyboard-focus");
  await closeSettings();
});

async function waitForStoredList(name, value) {
  await waitFor(`settings.json ${name} = ${JSON.stringify(value)}`, () => {
    const stored = storedSettings();
    return JSON.stringify(stored[name]) === JSON.stringify(value);
  });
}

test("the Vocabulary tab keeps terms and replacements in settings.json", async () => {
  await openFromGear();
  await showTab("Vocabulary");
  const term = await find('input[aria-label="New term"]');
  for (const word of ["Sonorix", "kubectl", "Nguyễn", "Grafana"])
    await term.sendKeys(word, Key.ENTER);
  await waitForStoredList("vocabulary", ["Sonorix", "kubectl", "Nguyễn", "Grafana"]);

  await term.sendKeys("sonorix", Key.ENTER);
  await waitFor("the reason under the field", async () =>
    (await (await find("[role=tabpanel]")).getText()).includes("Already in the list."),
  );
  await term.clear();
  await (await find('[aria-label="Remove Grafana"]')).click();
  await waitForStoredList("vocabulary", ["Sonorix", "kubectl", "Nguyễn"]);

  for (const [from, to] of [
    ["sonoriks", "Sonorix"],
    ["cube control", "kubectl"],
  ]) {
    await (await find('input[aria-label="From"]')).sendKeys(from);
    await (await find('input[aria-label="To"]')).sendKeys(to);
    await (await find('[aria-label="Add replacement"]')).click();
  }
  await waitForStoredList("replacements", [
    { from: "sonoriks", to: "Sonorix" },
    { from: "cube control", to: "kubectl" },
  ]);
  await sleep(200);
  await app.screenshot("settings-vocabulary", { docs: true });

  await (await find('[aria-label="Remove rule for cube control"]')).click();
  await waitForStoredList("replacements", [{ from: "sonoriks", to: "Sonorix" }]);
  await closeSettings();
  await configure(app, { vocabulary: [], replacements: [] });
});

test("Start at Login creates and removes the XDG autostart entry", async () => {
  await openFromGear();
  await showTab("Advanced");
  const startAtLogin = await control("switch", "Start at Login");
  assert.deepEqual(autostartEntries(), []);

  await startAtLogin.click();
  await waitForStored("startOnBoot", true);
  const [entry] = autostartEntries();
  assert.ok(entry, "an autostart entry exists");
  const text = readFileSync(join(autostartDir, entry), "utf8");
  assert.match(text, /^Exec=.*sonorix/m);
  assert.equal(await startAtLogin.getAttribute("aria-checked"), "true");

  await startAtLogin.click();
  await waitForStored("startOnBoot", false);
  assert.deepEqual(autostartEntries(), []);
  await closeSettings();
});

test("Clear All Data brings the wizard back; the key and the autostart entry stay", async () => {
  await openFromGear();
  await showTab("Advanced");
  await (await control("switch", "Start at Login")).click();
  await waitForStored("startOnBoot", true);
  await app.listen("mic-test-level");

  await (await app.driver.findElement(By.xpath('//button[.="Clear All Data"]'))).click();
  await app.waitFor('return !!document.querySelector("[role=alertdialog]")');
  await sleep(250);
  await app.screenshot("settings-clear-dialog");
  await (await app.driver.findElement(By.xpath('//button[.="Clear All"]'))).click();

  await app.waitFor("return window.__received === undefined", 10000); // the page reloaded
  await pageReady();
  await waitForWindowSize(550, 600);
  assert.deepEqual(storedSettings(), {});
  assert.equal(await storedKey("groq"), FAKE_KEY);
  assert.equal(autostartEntries().length, 1, "the autostart entry stays");
  assert.equal((await findAll("[data-testid=settings-window]")).length, 0);
  assert.equal((await findAll("[data-testid=overlay-bar]")).length, 0);
  await sleep(500);
  await app.screenshot("settings-cleared-wizard");

  await app.listen("mic-test-level");
  await sleep(700);
  assert.deepEqual(await app.received("mic-test-level"), [], "the microphone test was stopped");
});
