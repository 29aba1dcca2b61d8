// The settings window's API tab in the real application: the connection test against local
// model listings that know nothing of CORS (the core sends it), the refill on provider change, the key saved into the real Secret Service, and the key guide.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { configure as configureApp } from "./support/overlay.mjs";
import { key, sleep, storedKey } from "./support/desktop.mjs";
import { ListingServer } from "./support/listing_server.mjs";

const GOOD_GROQ_KEY = "gsk_FAKE_test_0000000000";
const REFUSED_GROQ_KEY = "gsk_FAKE_refused_00000000";
const LOCAL_KEY = "local-FAKE-0000";
const dataHome = process.env.XDG_DATA_HOME;
const configHome = process.env.XDG_CONFIG_HOME;
const openedRecord = join(dataHome, "api-tab-opened-urls.txt");

let app;
let listing; // stands in for Groq's and OpenAI's listings
let local; // the custom endpoint's own listing, at the core's local address

// Links for a browser go to a stand-in handler that writes them down.
function registerStandInBrowser() {
  rmSync(openedRecord, { force: true }); // the suites share one desktop session
  const handler = join(dataHome, "api-tab-browser.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedRecord}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    join(dataHome, "applications", "api-tab-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nNoDisplay=true\nExec=${handler} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  mkdirSync(configHome, { recursive: true });
  writeFileSync(
    join(configHome, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=api-tab-browser.desktop\n" +
      "x-scheme-handler/https=api-tab-browser.desktop\n",
  );
}

async function setKey(name, value) {
  assert.deepEqual(await app.invoke("set_provider_api_key", { name, key: value }), { ok: null });
}

const configure = (settings) => configureApp(app, settings);

const find = (css) => app.driver.findElement(By.css(css));
const keyField = () => find('input[aria-label="API Key"]');
const keyValue = async () => (await keyField()).getAttribute("value");
const testButton = () => find('[data-testid="test-connection"]');

async function buttonWithText(text) {
  const found = await app.driver.findElements(
    By.xpath(`//button[normalize-space(.)=${JSON.stringify(text)}]`),
  );
  assert.ok(found.length > 0, `no button "${text}"`);
  return found[0];
}

async function waitForText(element, wanted, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let text = "";
  while (Date.now() < deadline) {
    text = (await element.getText()).trim();
    if (text === wanted) return;
    await sleep(50);
  }
  assert.fail(`wanted "${wanted}", the button reads "${text}"`);
}

async function waitForValue(wanted, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline && (await keyValue()) !== wanted) await sleep(50);
  assert.equal(await keyValue(), wanted);
}

// Replaces what the key field holds, typed key by key as a person would.
async function typeKey(text) {
  const field = await keyField();
  await app.driver.executeScript("arguments[0].focus(); arguments[0].select();", field);
  await field.sendKeys(Key.BACK_SPACE, text);
  await waitForValue(text);
}

async function chooseProvider(id) {
  // Under Custom the tab is taller than the window: the buttons may have scrolled away.
  const button = await find(`[data-provider="${id}"]`);
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'nearest' });", button);
  await button.click();
  await app.waitFor(
    `return document.querySelector('[data-provider="${id}"]').getAttribute('aria-checked') === 'true'`,
  );
}

// Picks a model in the drop-down as a choice in its popup would.
async function chooseModel(value) {
  await app.driver.executeScript(
    `const select = document.querySelector('select[aria-label="STT Model"]');
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[0]);
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    value,
  );
  await app.waitFor(
    `return document.querySelector('select[aria-label="STT Model"]').value === ${JSON.stringify(value)}`,
  );
}

before(async () => {
  registerStandInBrowser();
  listing = new ListingServer(GOOD_GROQ_KEY);
  await listing.listen();
  local = new ListingServer(LOCAL_KEY, ["whisper"]); // the model the settings write for "custom"
  await local.listen(11434, "127.0.0.1");
  // The test build's Groq and OpenAI listings live on the loopback interface.
  process.env.SONORIX_TEST_GROQ_API_BASE = `${listing.base}/openai/v1`;
  process.env.SONORIX_TEST_OPENAI_API_BASE = `${listing.base}/v1`;
  app = await App.start();
  await setKey("groq", GOOD_GROQ_KEY);
  await setKey("openai", "");
  await setKey("custom", "");
  // OpenAI selected without a key: a dictation attempt opens the API tab.
  await configure({ hasCompletedOnboarding: true, apiProvider: "openai", sttModel: "whisper-1" });
  await key("ctrl+space");
  await app.waitFor('return document.body.innerText.includes("API Configuration")', 15000);
  await app.waitFor("return !!document.querySelector('[data-testid=\"test-connection\"]')");
});

after(async () => {
  await app?.stop();
  await listing?.close();
  await local?.close();
});

test('"API key required" opens the API tab; switching provider refills the key field', async () => {
  assert.equal(await keyValue(), "");
  assert.equal(await (await testButton()).isEnabled(), false, "nothing to test without a key");
  await chooseProvider("groq");
  await waitForValue(GOOD_GROQ_KEY);
  await app.screenshot("settings-api-tab");
  await chooseProvider("custom");
  await waitForValue("");
  await chooseProvider("groq");
  await waitForValue(GOOD_GROQ_KEY);
});

test("Test Connection reads Connection Successful with a good key, Failed with a refused one", async () => {
  const before = listing.requests.length;
  await (await testButton()).click();
  await waitForText(await testButton(), "Connection Successful");
  const seen = listing.requests.slice(before);
  assert.deepEqual(
    seen.map((r) => [r.method, r.path, r.origin]),
    [["GET", "/openai/v1/models", undefined]],
    "the listing alone, sent by the core: no preflight, no page origin",
  );
  assert.equal(seen[0].authorization, `Bearer ${GOOD_GROQ_KEY}`);
  await app.screenshot("settings-api-tab-success");

  await typeKey(REFUSED_GROQ_KEY);
  await (await testButton()).click();
  await waitForText(await testButton(), "Connection Failed");
  assert.equal(listing.listings().at(-1).authorization, `Bearer ${REFUSED_GROQ_KEY}`);
  await app.screenshot("settings-api-tab-failed");
  assert.equal(await storedKey("groq"), GOOD_GROQ_KEY, "a test stores nothing");
});

test("Test Connection with a model the listing lacks reads Model Not Listed and says so", async () => {
  await typeKey(GOOD_GROQ_KEY);
  await chooseModel("whisper-large-v3");
  await (await testButton()).click();
  await waitForText(await testButton(), "Model Not Listed");
  const said = await find('[role="alert"]');
  assert.equal(
    (await said.getText()).trim(),
    "The key works, but the provider does not list the model “whisper-large-v3”: choose another model.",
  );
  await sleep(300); // the button's colours have settled
  await app.screenshot("settings-api-tab-model-not-listed");
  await chooseModel("whisper-large-v3-turbo");
  await waitForText(await testButton(), "Test Connection");
});

test("a key of the custom endpoint is tested against that endpoint, not a third party", async () => {
  const elsewhere = listing.requests.length;
  await chooseProvider("custom");
  await typeKey(LOCAL_KEY);
  await (await testButton()).click();
  await waitForText(await testButton(), "Connection Successful");
  assert.equal(local.listings().at(-1).path, "/v1/models");
  assert.equal(local.listings().at(-1).authorization, `Bearer ${LOCAL_KEY}`);

  // A local key that looks like OpenAI's goes to the local server too.
  await typeKey("sk-FAKE-local-0000");
  await (await testButton()).click();
  await waitForText(await testButton(), "Connection Failed");
  assert.equal(local.listings().at(-1).authorization, "Bearer sk-FAKE-local-0000");
  assert.equal(listing.requests.length, elsewhere);
});

test("Save stores the key as typed in the Secret Service; an empty field removes it", async () => {
  await chooseProvider("groq");
  await typeKey("  gsk_FAKE_saved_0000  ");
  await (await buttonWithText("Save")).click();
  await waitForText(await testButton(), "Connection Successful");
  assert.equal(await storedKey("groq"), "  gsk_FAKE_saved_0000  ");

  await chooseProvider("custom");
  await typeKey(LOCAL_KEY);
  await (await buttonWithText("Save")).click();
  await waitForText(await testButton(), "Connection Successful");
  assert.equal(await storedKey("custom"), LOCAL_KEY);
  await typeKey(" ");
  await (await buttonWithText("Save")).click();
  await waitForText(await testButton(), "Connection Successful");
  assert.equal(await storedKey("custom"), null);
  await waitForText(await testButton(), "Test Connection", 4000); // after the 2 s of success
  await chooseProvider("groq");
  await waitForValue("  gsk_FAKE_saved_0000  ");
});

test("the key guide walks through five steps and opens Groq's console in the browser", async () => {
  await chooseProvider("groq");
  await (await buttonWithText("Learn how to get one →")).click();
  const dialog = await find('[role="dialog"]');
  await app.waitFor("return !!document.querySelector('[role=\"dialog\"]')");
  await sleep(400); // the panel's entrance
  await app.screenshot("settings-api-key-guide");
  const titles = await dialog.findElements(By.css("h3"));
  assert.deepEqual(await Promise.all(titles.map((t) => t.getText())), [
    "Go to Groq Console",
    "Sign Up or Log In",
    "Navigate to API Keys",
    "Create New Key",
    "Copy Your Key",
  ]);
  await (await buttonWithText("Open Groq Console")).click();
  // The shell makes the file before it writes the line: wait for the line itself.
  const written = () =>
    existsSync(openedRecord) && readFileSync(openedRecord, "utf8").endsWith("\n");
  for (let i = 0; i < 100 && !written(); i++) await sleep(50);
  assert.deepEqual(readFileSync(openedRecord, "utf8").trim().split("\n"), [
    "https://console.groq.com",
  ]);
  await (await buttonWithText("I have my key")).click();
  await app.waitFor("return !document.querySelector('[role=\"dialog\"]')");
});
