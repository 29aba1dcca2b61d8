// The settings' drop-downs in the dark window, as a person sees them on the screen: the closed
// control and its open list (a GTK menu the web view pops up, drawn by the desktop's theme, not
// by the page) are both dark. Photographed from the root window, since the page's own
// screenshots do not hold the popup.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { App, artifacts } from "./support/app.mjs";
import { configure } from "./support/overlay.mjs";
import { sleep } from "./support/desktop.mjs";

const run = promisify(execFile);
let app;

/** Mean brightness, 0 (black) to 1 (white), of a rectangle of a PNG. */
async function brightness(png, { x, y, width, height }) {
  const crop = `${Math.round(width)}x${Math.round(height)}+${Math.round(x)}+${Math.round(y)}`;
  const { stdout } = await run("convert", [
    png,
    "-crop",
    crop,
    "+repage",
    "-colorspace",
    "Gray",
    "-format",
    "%[fx:mean]",
    "info:",
  ]);
  return Number(stdout);
}

async function rootShot(name) {
  const png = join(artifacts, `${name}.png`);
  await run("import", ["-window", "root", png]);
  return png;
}

/** The language drop-down's place on the screen, in screen pixels. */
async function languageSelectOnScreen() {
  const [left, top, width, height] = await app.driver.executeScript(
    `const r = document.querySelector('select#settings-language')
       .getBoundingClientRect();
     return [r.left, r.top, r.width, r.height];`,
  );
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--name", "^Sonorix$"]);
  const id = stdout.trim().split("\n").at(-1);
  const geometry = (await run("xdotool", ["getwindowgeometry", "--shell", id])).stdout;
  const at = (name) => Number(new RegExp(`${name}=(-?\\d+)`).exec(geometry)[1]);
  return { x: at("X") + left, y: at("Y") + top, width, height };
}

before(async () => {
  app = await App.start();
  await app.invoke("set_provider_api_key", { name: "groq", key: "gsk_FAKE_test_0000000000" });
  await configure(app, { hasCompletedOnboarding: true, language: "en" });
  await (await app.driver.findElement(By.css('button[aria-label="Settings"]'))).click();
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await app.waitFor("return !!document.querySelector('select#settings-language')");
  await sleep(600); // the window has its settings size and the tab has faded in
});

after(async () => {
  await app?.stop();
});

test("the language drop-down is dark, closed and open", async () => {
  const select = await languageSelectOnScreen();
  const inside = {
    x: select.x + 8,
    y: select.y + 4,
    width: select.width - 48,
    height: select.height - 8,
  };
  const closedShot = await rootShot("dropdown-closed");
  const closed = await brightness(closedShot, inside);
  assert.ok(closed < 0.3, `the closed drop-down is dark (brightness ${closed.toFixed(2)})`);

  // The list opens under the control, over the page (itself dark there): wait until that place
  // has changed, then look at it.
  const list = {
    x: select.x + 8,
    y: select.y + select.height + 6,
    width: select.width - 16,
    height: 90,
  };
  const before = await brightness(closedShot, list);
  await run("xdotool", [
    "mousemove",
    String(Math.round(select.x + 30)),
    String(Math.round(select.y + select.height / 2)),
    "click",
    "1",
  ]);
  let open = before;
  for (let tries = 0; tries < 40 && Math.abs(open - before) < 0.05; tries++) {
    await sleep(100);
    open = await brightness(await rootShot("dropdown-open"), list);
  }
  try {
    assert.ok(Math.abs(open - before) >= 0.05, "the list opened over the page");
    assert.ok(open < 0.4, `the open list is dark (brightness ${open.toFixed(2)})`);
  } finally {
    await run("xdotool", ["key", "Escape"]);
  }
});
