// The page stays on the application's own origin; links meant for a browser go to the user's
// default browser (here a stand-in handler registered in the desktop's application database).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { sleep } from "./support/desktop.mjs";

const dataHome = process.env.XDG_DATA_HOME;
const configHome = process.env.XDG_CONFIG_HOME;
const record = join(dataHome, "opened-urls.txt");
let app;

function registerStandInBrowser() {
  rmSync(record, { force: true }); // the suites share one desktop session
  const handler = join(dataHome, "stand-in-browser.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    join(dataHome, "applications", "stand-in-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nNoDisplay=true\nExec=${handler} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n",
  );
  mkdirSync(configHome, { recursive: true });
  writeFileSync(
    join(configHome, "mimeapps.list"),
    "[Default Applications]\n" +
      ["http", "https", "mailto", "tel"]
        .map((s) => `x-scheme-handler/${s}=stand-in-browser.desktop\n`)
        .join(""),
  );
}

async function openedUrls(count) {
  for (
    let i = 0;
    i < 100 &&
    (!existsSync(record) || readFileSync(record, "utf8").trim().split("\n").length < count);
    i++
  )
    await sleep(50);
  return existsSync(record) ? readFileSync(record, "utf8").trim().split("\n").filter(Boolean) : [];
}

async function clickLink(href, target, modifiers = "") {
  await app.driver.executeScript(
    `const a = document.createElement('a');
     a.id = 'probe-link'; a.href = arguments[0]; a.textContent = 'link';
     if (arguments[1]) a.target = arguments[1];
     a.style = 'position:fixed;left:0;top:0;width:60px;height:30px;z-index:99999;background:#fff';
     document.getElementById('probe-link')?.remove();
     document.body.appendChild(a);`,
    href,
    target,
  );
  const link = await app.driver.findElement(By.id("probe-link"));
  if (modifiers === "ctrl") {
    await app.driver.actions().keyDown(Key.CONTROL).click(link).keyUp(Key.CONTROL).perform();
  } else {
    await link.click();
  }
}

before(async () => {
  registerStandInBrowser();
  app = await App.start();
});
after(async () => {
  await app?.stop();
});

test("navigation to another origin is refused", async () => {
  await app.driver.executeScript(`location.href = 'https://example.invalid/elsewhere'`);
  await sleep(500);
  assert.equal(
    await app.driver.executeScript("return location.href"),
    "sonorix://localhost/index.html",
  );
  assert.deepEqual(await app.invoke("greet", { name: "still here" }), {
    ok: "Hello, still here! You've been greeted from C++!",
  });
});

test("links to a new window open in the default browser, only for web, mail and phone links", async () => {
  await clickLink("https://example.invalid/console", "_blank");
  await clickLink("mailto:help@example.invalid", "_blank");
  await clickLink("file:///etc/passwd", "_blank");
  await clickLink("https://example.invalid/with-control", "", "ctrl");
  const urls = await openedUrls(3);
  await sleep(300);
  assert.deepEqual(await openedUrls(3), [
    "https://example.invalid/console",
    "mailto:help@example.invalid",
    "https://example.invalid/with-control",
  ]);
  assert.equal(urls.length, 3);
  assert.equal(
    await app.driver.executeScript("return location.href"),
    "sonorix://localhost/index.html",
  );
});

test('"open_url" hands web and mail links to the default browser', async () => {
  assert.deepEqual(await app.invoke("plugin:opener|open_url", { url: "tel:+15550100" }), {
    ok: null,
  });
  const urls = await openedUrls(4);
  assert.equal(urls.at(-1), "tel:+15550100");
});
