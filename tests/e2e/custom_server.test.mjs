// The user's own speech server at an address of their choice, in the real application: the API
// tab's Custom section, a dictation through the real key whose text is pasted, Test Connection
// against that address, and a key that is not sent unencrypted to another computer unasked.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { By, Key } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import {
  chooseFromMenu,
  configure,
  dictateInto,
  FAKE_KEY,
  goToProviderStep,
  reopenWizard,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { sleep } from "./support/desktop.mjs";

// Not the compiled-in 11434: the requests can only have found this server by its address.
const OWN = "http://127.0.0.1:18080/v1";
// Another computer as far as the rule goes: only localhost, 127.0.0.1 and [::1] count as this one.
const FAR = "http://127.0.0.2:18081/v1";
const REFUSAL =
  "The API key is not sent unencrypted to another computer: use an https:// address, or allow it for this server in Settings.";

// What is said in each dictation; the stand-in server answers with its own transcript.
const SPOKEN = "hello comma world period";

let app;
let own;
let far;

const find = (css) => app.driver.findElement(By.css(css));
const findAll = (css) => app.driver.findElements(By.css(css));

async function openApiTab() {
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await (await find('[role=tab][aria-label="API"]')).click();
  await app.waitFor('return !!document.querySelector("input[aria-label=\\"Server Address\\"]")');
  await sleep(250); // the content fades in
}

async function closeSettings() {
  await (await find('button[aria-label="Close settings"]')).click();
  await app.waitFor('return !!document.querySelector("[data-testid=overlay-bar]")');
}

// Replaces what a field holds, typed key by key as a person would.
async function retype(label, text) {
  const field = await find(`input[aria-label="${label}"]`);
  await app.driver.executeScript("arguments[0].focus(); arguments[0].select();", field);
  await field.sendKeys(Key.BACK_SPACE, text);
  await app.waitFor(
    `return document.querySelector('input[aria-label="${label}"]').value === ${JSON.stringify(text)}`,
  );
}

async function testConnectionReads(wanted) {
  await (await find('[data-testid="test-connection"]')).click();
  await app.waitFor(
    `return document.querySelector('[data-testid="test-connection"]').innerText.trim() === ${JSON.stringify(wanted)}`,
    10000,
  );
}

before(async () => {
  own = new ProviderServer();
  own.acceptedKey = FAKE_KEY;
  own.models = ["whisper-small", "qwen2.5"];
  own.pieceDelayMs = 50;
  await own.listen(18080, "127.0.0.1");
  far = new ProviderServer();
  far.acceptedKey = FAKE_KEY;
  far.models = ["whisper-small"];
  await far.listen(18081, "127.0.0.2");
  app = await App.start();
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY }), {
    ok: null,
  });
  await configure(app, {
    hasCompletedOnboarding: true,
    apiProvider: "custom",
    sttModel: "whisper-small",
    customServerUrl: OWN,
    customPolishModel: "qwen2.5",
    customPlainKeyAllowedFor: "",
    polishEnabled: true,
  });
});

after(async () => {
  // The suites share one desktop session and its settings file: the custom server goes back.
  for (const [key, value] of Object.entries({
    customServerUrl: "http://localhost:11434/v1",
    customPolishModel: "llama3",
    customPlainKeyAllowedFor: "",
  }))
    await app?.invoke("plugin:store|set", { path: "settings.json", key, value });
  await app?.invoke("plugin:store|save", { path: "settings.json" });
  await app?.stop();
  await own?.close();
  await far?.close();
});

test("a dictation goes to the server at its address, with its speech and polish models, and is pasted", async () => {
  const field = await dictateInto(app, "Own Server Target", SPOKEN);
  try {
    await waitForOverlay(app, (text) => text.includes("Hello, world!"), "the polished text");
    await waitForIdle(app);
    await sleep(1500); // the paste and the clipboard restore
    assert.equal(await field.text(), "Hello, world!");
    const upload = own.uploads.at(-1);
    assert.equal(upload.authorization, `Bearer ${FAKE_KEY}`);
    assert.equal(upload.parts.model.data.toString(), "whisper-small");
    assert.ok(upload.wav.seconds > 1, `speech was recorded (${upload.wav.seconds} s)`);
    assert.equal(own.polishRequests.at(-1).model, "qwen2.5");
    assert.match(own.polishRequests.at(-1).messages[1].content, /hello, world\./);
  } finally {
    field.close();
  }
});

test("the API tab shows the address and models, tests the connection there, and says when an address is not one", async () => {
  await openApiTab();
  const value = async (label) => (await find(`input[aria-label="${label}"]`)).getAttribute("value");
  assert.equal(await value("Server Address"), OWN);
  assert.equal(await value("STT Model"), "whisper-small");
  assert.equal(await value("Polish Model"), "qwen2.5");
  await app.screenshot("settings-api-tab-custom");

  const listed = own.listings.length;
  await testConnectionReads("Connection Successful");
  assert.equal(own.listings.length, listed + 1);
  assert.equal(own.listings.at(-1).authorization, `Bearer ${FAKE_KEY}`);

  await retype("Server Address", "127.0.0.1:18080/v1");
  const said = await find('[data-testid="server-address-problem"]');
  assert.equal(
    (await said.getText()).trim(),
    "This is not a server address: write it like http://localhost:11434/v1.",
  );
  const button = await find('[data-testid="test-connection"]');
  assert.equal(
    (await button.getText()).trim(),
    "Test Connection",
    "the verdict was about the old one",
  );
  await app.screenshot("settings-api-tab-custom-not-an-address");
  await retype("Server Address", OWN);
  assert.equal((await findAll('[data-testid="server-address-problem"]')).length, 0);
  await closeSettings();
});

test("a key is not sent over plain http to another computer until the user allows it for that address", async () => {
  await configure(app, {
    customServerUrl: FAR,
    customPlainKeyAllowedFor: "",
    polishEnabled: false,
  });
  const refused = await dictateInto(app, "Far Server Target", SPOKEN);
  try {
    await waitForOverlay(app, (text) => text.includes(REFUSAL), "the refusal");
    await waitForOverlay(app, (text) => text.includes("Retry"), "Retry");
    await sleep(400); // the error has faded in
    await app.screenshot("overlay-key-refused");
  } finally {
    refused.close();
  }
  assert.equal(far.uploads.length, 0, "nothing reached the far server");

  await openApiTab();
  const consent = await find('[data-testid="plain-key-consent"]');
  assert.equal(await consent.isSelected(), false);
  await testConnectionReads("Connection Failed");
  const refusal = await find('[data-testid="server-refusal"]');
  assert.equal((await refusal.getText()).trim(), REFUSAL);
  assert.equal(far.listings.length, 0);
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'end' });", refusal);
  await app.screenshot("settings-api-tab-custom-plain-key");

  await consent.click();
  await app.waitFor('return !document.querySelector("[data-testid=server-refusal]")');
  await testConnectionReads("Connection Successful");
  assert.equal(far.listings.at(-1).authorization, `Bearer ${FAKE_KEY}`);
  await closeSettings();

  // The leave is kept in the settings for this address, and the dictation now goes there.
  const field = await dictateInto(app, "Far Server Target", SPOKEN);
  try {
    await waitForOverlay(app, (text) => text.includes("hello, world."), "the transcript");
    await waitForIdle(app);
    await sleep(1500);
    assert.equal(await field.text(), "hello, world.");
    assert.equal(far.uploads.at(-1).authorization, `Bearer ${FAKE_KEY}`);
  } finally {
    field.close();
  }
});

test("the wizard's Custom choice asks for the address and goes on only with one", async () => {
  await reopenWizard(app);
  await goToProviderStep(app);
  await sleep(300); // the slide has settled
  await (await find('[data-provider="custom"]')).click();
  await app.waitFor('return !!document.querySelector("input[aria-label=\\"Server Address\\"]")');
  const connect = () =>
    app.driver.findElement(By.xpath('//button[normalize-space()="Connect & Continue"]'));
  assert.equal(await (await find('input[aria-label="Server Address"]')).getAttribute("value"), FAR);
  await retype("Server Address", "speech.lan");
  assert.equal(
    (await (await find('[data-testid="server-address-problem"]')).getText()).trim(),
    "This is not a server address: write it like http://localhost:11434/v1.",
  );
  assert.equal(await (await connect()).isEnabled(), false);
  await app.screenshot("onboarding-custom-not-an-address");
  await retype("Server Address", OWN);
  assert.equal(await (await connect()).isEnabled(), true);
  await app.screenshot("onboarding-custom-address");
});
