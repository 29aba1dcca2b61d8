// A way to every part without a tray: the overlay's gear opens a menu with Settings, History and
// Quit, and `sonorix --settings`, `--history` and `--quit` do the same from a terminal or a key
// binding; `--help` and `--version` answer at once. The app runs under a wrapper that writes how
// it ended, so that Quit's exit status can be read.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { App, artifacts } from "./support/app.mjs";
import { sleep } from "./support/desktop.mjs";
import { chooseFromMenu, configure, openMenu, waitForOverlay } from "./support/overlay.mjs";

const binary = process.env.SONORIX_BINARY;
const workDir = join(artifacts, "overlay-menu");
const statusFile = join(workDir, "exit-status");
const wrapper = join(workDir, "sonorix-noting-its-end");
const settingsPath = join(process.env.XDG_DATA_HOME, "com.sonorix.app", "settings.json");
let app;

const menuShown =
  'return document.querySelector("[role=menu]")?.getAttribute("aria-hidden") === "false"';
const menuHidden =
  'return document.querySelector("[role=menu]")?.getAttribute("aria-hidden") === "true"';
const settingsShown = 'return !!document.querySelector("[data-testid=settings-window]")';
const historyShown = 'return !!document.querySelector("aside[aria-label=History]")';

/** Runs `sonorix` with `args`; resolves with its status and output, whatever the status. */
function sonorix(...args) {
  return new Promise((resolve) => {
    execFile(binary, args, { timeout: 15000 }, (error, stdout, stderr) =>
      resolve({ code: error ? (error.code ?? -1) : 0, stdout, stderr }),
    );
  });
}

async function startApp() {
  rmSync(statusFile, { force: true });
  app = await App.start({ program: wrapper });
  await configure(app, { hasCompletedOnboarding: true });
}

/** The status the app ended with, once it has ended. */
async function exitStatus(timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (existsSync(statusFile)) {
      const text = readFileSync(statusFile, "utf8").trim();
      if (text !== "") return Number(text);
    }
    await sleep(50);
  }
  assert.fail("the app did not end");
}

async function windowSize() {
  const { ok } = await app.invoke("plugin:window|inner_size");
  return ok;
}

async function waitForWindowSize(width, height) {
  const deadline = Date.now() + 5000;
  while (Date.now() < deadline) {
    const size = await windowSize();
    if (size.width === width && size.height === height) return;
    await sleep(50);
  }
  assert.deepEqual(await windowSize(), { width, height });
}

async function backToTheOverlay() {
  const close = await app.driver.findElements(
    By.css('[aria-label="Close settings"], [aria-label="Close history"]'),
  );
  for (const button of close) await button.click();
  await app.waitFor('return !document.querySelector("aside[aria-label=History]")');
  await app.waitFor('return !!document.querySelector("[data-testid=overlay-bar]")');
  await waitForWindowSize(400, 95);
}

before(async () => {
  mkdirSync(workDir, { recursive: true });
  writeFileSync(wrapper, `#!/bin/sh\n'${binary}' "$@"\necho $? > '${statusFile}'\n`);
  chmodSync(wrapper, 0o755);
  await startApp();
  // One dictation from before, so that the history has something to show.
  await app.invoke("plugin:store|set", {
    path: "settings.json",
    key: "history",
    value: [
      {
        text: "Ship the release notes on Friday.",
        timestamp: Date.now() - 60000,
        duration: 4,
        wasPolished: false,
        id: "00000000-0000-4000-8000-000000000001",
      },
    ],
  });
  await app.invoke("plugin:store|save", { path: "settings.json" });
});

after(async () => {
  await app?.stop();
  // The suites share the desktop session: the record made up here goes again.
  if (existsSync(settingsPath)) {
    const stored = JSON.parse(readFileSync(settingsPath, "utf8"));
    delete stored.history;
    writeFileSync(settingsPath, JSON.stringify(stored));
  }
});

test("the gear opens a menu of Settings, History and Quit inside the overlay's own size", async () => {
  await openMenu(app);
  const items = await app.driver.findElements(By.css("[role=menu] [role=menuitem]"));
  assert.deepEqual(await Promise.all(items.map((item) => item.getText())), [
    "Settings",
    "History",
    "Quit",
  ]);
  // The whole menu is drawn inside the window, which keeps the overlay's 400×95.
  const box = await app.driver.executeScript(
    'const r = document.querySelector("[role=menu]").getBoundingClientRect();' +
      "return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: innerHeight, width: innerWidth };",
  );
  assert.ok(box.top >= 0 && box.left >= 0, JSON.stringify(box));
  assert.ok(box.bottom <= box.height && box.right <= box.width, JSON.stringify(box));
  assert.deepEqual(await windowSize(), { width: 400, height: 95 });
  await sleep(300); // the menu has faded in
  await app.screenshot("overlay-menu");

  // Escape closes it and gives the focus back to the gear; so does a press elsewhere on the bar.
  await items[1].sendKeys("\uE00C");
  await app.waitFor(menuHidden);
  assert.equal(
    await app.driver.executeScript("return document.activeElement?.getAttribute('aria-label')"),
    "Menu",
  );
  await openMenu(app);
  await (await app.driver.findElement(By.css("[data-testid=status-dot]"))).click();
  await app.waitFor(menuHidden);
  assert.deepEqual(await windowSize(), { width: 400, height: 95 });
});

test("Settings opens the settings and History the history, as the tray's items do", async () => {
  for (const [item, shown, size, picture] of [
    ["Settings", settingsShown, { width: 700, height: 550 }, "overlay-menu-settings"],
    ["History", historyShown, { width: 420, height: 560 }, "overlay-menu-history"],
  ]) {
    await chooseFromMenu(app, item);
    await app.waitFor(shown);
    await waitForWindowSize(size.width, size.height);
    assert.equal(await app.driver.executeScript(menuShown), false, `${item}: the menu closed`);
    await sleep(500); // the view has slid in
    await app.screenshot(picture);
    await backToTheOverlay();
  }
  const text = await app.driver.executeScript("return document.body.innerText");
  assert.match(text, /Ready/);
});

test("sonorix --settings and --history bring the running copy forward with that view", async () => {
  for (const [option, shown, size] of [
    ["--settings", settingsShown, { width: 700, height: 550 }],
    ["--history", historyShown, { width: 420, height: 560 }],
  ]) {
    const { code, stderr } = await sonorix(option);
    assert.equal(code, 0, stderr);
    await app.waitFor(shown);
    await waitForWindowSize(size.width, size.height);
    await sleep(500); // the view has slid in
    if (option === "--history")
      await waitForOverlay(app, (text) => /1\s+Recordings/.test(text), "the history's totals");
    await backToTheOverlay();
  }
});

test("--help and --version answer at once with status 0; an unknown option is refused with 2", async () => {
  const help = await sonorix("--help");
  assert.equal(help.code, 0, help.stderr);
  for (const option of ["--settings", "--history", "--quit", "--toggle", "--help", "--version"])
    assert.match(help.stdout, new RegExp(`^  ${option} `, "m"), option);
  const version = await sonorix("--version");
  assert.equal(version.code, 0, version.stderr);
  assert.match(version.stdout, /^Sonorix \d+\.\d+\.\d+\n$/);
  const unknown = await sonorix("--quiet");
  assert.equal(unknown.code, 2);
  assert.match(unknown.stderr, /^sonorix: unknown option "--quiet"\n/);
  const two = await sonorix("--settings", "--history");
  assert.equal(two.code, 2);
  assert.match(two.stderr, /give one option at a time/);
  // None of them reached the running copy, which still shows the overlay.
  assert.equal(await app.driver.executeScript(settingsShown), false);
  assert.equal(await app.driver.executeScript(historyShown), false);
});

test("Quit in the menu ends the app with status 0; the options then say that no copy runs", async () => {
  // The menu is drawn over the history panel, which covers most of the bar.
  await chooseFromMenu(app, "History");
  await app.waitFor(historyShown);
  await openMenu(app);
  await sleep(300); // the menu has faded in
  await app.screenshot("overlay-menu-over-history");
  const quit = await app.driver.findElement(
    By.xpath('//*[@role="menu"]/*[@role="menuitem"][normalize-space(.)="Quit"]'),
  );
  await quit.click().catch(() => {}); // the app may be gone before the click is answered
  assert.equal(await exitStatus(), 0);
  await app.stop().catch(() => {});
  app = undefined;

  for (const option of ["--settings", "--history", "--toggle"]) {
    const { code, stderr } = await sonorix(option);
    assert.equal(code, 1, option);
    assert.equal(stderr, `sonorix ${option}: no copy is running: start Sonorix first\n`);
  }
  const quitAgain = await sonorix("--quit");
  assert.equal(quitAgain.code, 1);
  assert.equal(quitAgain.stderr, "sonorix --quit: no copy is running\n");
});

test("sonorix --quit ends the running copy with status 0, during a recording too", async () => {
  await startApp();
  await app.invoke("start_recording", { deviceId: null });
  const { code, stderr } = await sonorix("--quit");
  assert.equal(code, 0, stderr);
  assert.equal(await exitStatus(), 0);
  await app.stop().catch(() => {});
  app = undefined;
});
