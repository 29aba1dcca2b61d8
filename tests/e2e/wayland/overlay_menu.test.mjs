// The overlay's menu in a Wayland session (headless sway): it opens on the layer surface without
// taking the keyboard from the program in front, its Settings brings the settings window
// forward, and its Quit ends Sonorix.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { App } from "../support/app.mjs";
import { sleep } from "../support/desktop.mjs";
import { chooseFromMenu, configure, openMenu } from "../support/overlay.mjs";
import {
  focusedApp,
  screenshot,
  startTextField,
  TARGET_APP,
  windowNames,
} from "./wayland_desktop.mjs";

const run = promisify(execFile);
let app;
let field;

async function sonorixRuns() {
  try {
    await run("pgrep", ["-x", "sonorix-app"]);
    return true;
  } catch {
    return false;
  }
}

before(async () => {
  app = await App.start();
  await configure(app, { hasCompletedOnboarding: true });
  field = await startTextField();
});

after(async () => {
  await field?.close();
  await app?.stop().catch(() => {});
});

test("the menu opens on the overlay while the program in front keeps the keyboard", async () => {
  await openMenu(app);
  const items = await app.driver.executeScript(
    'return [...document.querySelectorAll("[role=menu] [role=menuitem]")].map((i) => i.textContent)',
  );
  assert.deepEqual(items, ["Settings", "History", "Quit"]);
  await sleep(300); // the menu has faded in
  await screenshot("wayland-overlay-menu");
  assert.equal(await focusedApp(), TARGET_APP, "the menu took no focus");
  assert.ok(!(await windowNames()).includes("Sonorix"), "the overlay is still a layer surface");
});

test("Settings brings the settings window forward; Quit ends Sonorix", async () => {
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  for (let i = 0; i < 40 && (await focusedApp()) !== "com.sonorix.app"; i++) await sleep(50);
  assert.equal(await focusedApp(), "com.sonorix.app", "the settings window has the focus");
  await (await app.driver.findElement(By.css('[aria-label="Close settings"]'))).click();
  for (let i = 0; i < 40 && (await windowNames()).includes("Sonorix"); i++) await sleep(50);
  assert.ok(!(await windowNames()).includes("Sonorix"), "the overlay is a layer surface again");
  await openMenu(app);
  const quit = await app.driver.findElement(
    By.xpath('//*[@role="menu"]/*[@role="menuitem"][normalize-space(.)="Quit"]'),
  );
  await quit.click().catch(() => {}); // the app may be gone before the click is answered
  for (let i = 0; i < 200 && (await sonorixRuns()); i++) await sleep(50);
  assert.equal(await sonorixRuns(), false, "Sonorix ended");
});
