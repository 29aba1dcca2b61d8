// The first-run wizard in the real application: a first start without a settings file, the key
// checked against a local model listing (a refused key and a listing without the chosen model
// keep the wizard on the step) and stored in the real Secret Service, the microphone test fed by speech in the virtual
// microphone, and the hand-over to the overlay. Every step is photographed into the artifacts;
// the README's two pictures also go to $SONORIX_DOCS_SCREENSHOTS when it is set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { By, Key } from "selenium-webdriver";
import { App, artifacts } from "./support/app.mjs";
import { sleep, speak, storedKey } from "./support/desktop.mjs";
import { ListingServer } from "./support/listing_server.mjs";
import { overlayAtItsPlace, screenshotScreen } from "./support/x11_windows.mjs";

const run = promisify(execFile);
const FAKE_GROQ_KEY = "gsk_FAKE_test_0000000000";
const REFUSED_GROQ_KEY = "gsk_FAKE_refused_00000000";
const settingsPath = join(process.env.XDG_DATA_HOME, "com.sonorix.app", "settings.json");
let app;
let listing; // stands in for Groq's listing: accepts FAKE_GROQ_KEY, lists whisper-large-v3-turbo

const windowSize = async () => (await app.invoke("plugin:window|inner_size")).ok;
const currentStep = () =>
  app.driver.executeScript(
    'return document.querySelector("[data-testid=onboarding]")?.dataset.step ?? null',
  );

async function waitForStep(id) {
  await app.waitFor(
    `const s = document.querySelectorAll('[data-testid=onboarding] section');
     return s.length === 1 && document.querySelector('[data-testid=onboarding]').dataset.step === ${JSON.stringify(id)}`,
  );
  await sleep(150); // the slide has settled
}

async function clickButton(text) {
  const button = await app.driver.findElement(
    By.xpath(`//button[normalize-space()=${JSON.stringify(text)}]`),
  );
  await button.click();
}

/** Heights in CSS pixels of the meter's bars, as drawn: the runs of painted columns. */
const barHeights = () =>
  app.driver.executeScript(
    `const canvas = document.querySelector('[data-testid=mic-test-meter] [data-testid=level-bars]');
     const { width, height } = canvas;
     const alpha = canvas.getContext('2d').getImageData(0, 0, width, height).data;
     const scale = height / canvas.clientHeight;
     const bars = [];
     let bar = null;
     for (let x = 0; x < width; x++) {
       let painted = 0;
       for (let y = 0; y < height; y++) if (alpha[(y * width + x) * 4 + 3] > 0) painted++;
       if (painted > 0) bar = Math.max(bar ?? 0, painted);
       else if (bar !== null) bars.push(bar), (bar = null);
     }
     if (bar !== null) bars.push(bar);
     return bars.map((rows) => Math.round((rows / scale) * 10) / 10);`,
  );

before(async () => {
  rmSync(settingsPath, { force: true });
  await run("secret-tool", ["clear", "service", "sonorix", "username", "groq_api_key"]).catch(
    () => {},
  );
  listing = new ListingServer(FAKE_GROQ_KEY);
  await listing.listen();
  // The test build's Groq and OpenAI listings live on the loopback interface.
  process.env.SONORIX_TEST_GROQ_API_BASE = `${listing.base}/openai/v1`;
  process.env.SONORIX_TEST_OPENAI_API_BASE = `${listing.base}/v1`;
  app = await App.start();
});

after(async () => {
  await app?.stop();
  await listing?.close();
});

const problem = () =>
  app.driver.executeScript(
    'return document.querySelector("[data-testid=connect-problem]")?.textContent ?? null',
  );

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

test("a first start without a settings file shows the wizard at 550×600", async () => {
  await app.waitFor('return !!document.querySelector("[data-testid=onboarding]")', 15000);
  await waitForStep("welcome");
  assert.deepEqual(await windowSize(), { width: 550, height: 600 });
  assert.equal(existsSync(settingsPath), false, "nothing was written yet");
  await app.screenshot("onboarding-1-welcome");
});

test("a second start during the wizard brings the wizard forward as it is", async () => {
  await run(process.env.SONORIX_BINARY, []);
  await sleep(800);
  assert.equal(await currentStep(), "welcome");
  assert.deepEqual(await windowSize(), { width: 550, height: 600 });
});

test('"Connect & Continue" checks the typed key: a refused key or a model the listing lacks stays', async () => {
  await clickButton("Get Started");
  await waitForStep("api");
  await app.driver.findElement(By.css('[data-provider="groq"]')).click();
  const field = await app.driver.findElement(By.css('input[aria-label="API Key"]'));
  await field.sendKeys(REFUSED_GROQ_KEY);
  await clickButton("Connect & Continue");
  await app.waitFor('return !!document.querySelector("[data-testid=connect-problem]")');
  assert.equal(await problem(), "The provider did not accept this key: check it and try again.");
  assert.equal(await currentStep(), "api");
  const refused = listing.listings().at(-1);
  assert.equal(refused.path, "/openai/v1/models");
  assert.equal(refused.authorization, `Bearer ${REFUSED_GROQ_KEY}`, "the check sent the typed key");
  await app.screenshot("onboarding-2-api-refused-key");

  // The right key, but a model the listing does not have.
  await app.driver.executeScript("arguments[0].select();", field);
  await field.sendKeys(FAKE_GROQ_KEY);
  await chooseModel("whisper-large-v3");
  await clickButton("Connect & Continue");
  await app.waitFor('return !!document.querySelector("[data-testid=connect-problem]")');
  assert.equal(
    await problem(),
    "The key works, but the provider does not list the model “whisper-large-v3”: choose another model.",
  );
  assert.equal(await currentStep(), "api");
  assert.equal(listing.listings().at(-1).authorization, `Bearer ${FAKE_GROQ_KEY}`);
  assert.equal(await storedKey("groq"), null, "nothing stored while the check fails");
  await app.screenshot("onboarding-2-api-model-not-listed");

  // Leaves the step as the next test expects it: the default model, an empty key field.
  await chooseModel("whisper-large-v3-turbo");
  await app.driver.executeScript("arguments[0].select();", field);
  await field.sendKeys(Key.BACK_SPACE);
  assert.equal(await problem(), null, "the sentence goes with the change");
});

test('Groq and a typed key: "Connect & Continue" stores the key in the Secret Service', async () => {
  await waitForStep("api");
  await app.driver.findElement(By.css('[data-provider="groq"]')).click();
  const connect = await app.driver.findElement(
    By.xpath('//button[normalize-space()="Connect & Continue"]'),
  );
  assert.equal(await connect.isEnabled(), false, "no key typed yet");
  await app.driver.findElement(By.css('input[aria-label="API Key"]')).sendKeys(FAKE_GROQ_KEY);
  assert.equal(await connect.isEnabled(), true);
  await app.screenshot("onboarding-2-api", { docs: true });

  await clickButton("How to get one →");
  await app.waitFor('return !!document.querySelector("[role=dialog]")');
  await sleep(300);
  await app.screenshot("onboarding-2-api-key-guide");
  await clickButton("I have my key");
  await app.waitFor('return !document.querySelector("[role=dialog]")');

  await connect.click();
  await waitForStep("hardware");
  assert.equal(await storedKey("groq"), FAKE_GROQ_KEY);
  const settings = JSON.parse(readFileSync(settingsPath, "utf8"));
  assert.equal(settings.apiProvider, "groq");
  assert.equal(settings.sttModel, "whisper-large-v3-turbo");
  assert.equal(JSON.stringify(settings).includes(FAKE_GROQ_KEY), false, "no key in the file");
});

test("the hardware step's bars move with speech in the microphone and go still after Next", async () => {
  await app.screenshot("onboarding-3-hardware");
  const resting = await barHeights();
  assert.equal(resting.length, 30);
  assert.equal(new Set(resting).size, 1, "all bars rest at one height before the test");

  await app.listen("mic-test-level");
  await clickButton("Test Microphone");
  await app.waitFor('return document.body.innerText.includes("Stop Testing")');
  const speaking = speak("testing one two three, can you hear me clearly").then(() => "done");
  const risen = []; // pictures of the bars while they stand above rest
  while ((await Promise.race([speaking, sleep(100)])) !== "done") {
    const heights = await barHeights();
    if (Math.max(...heights) <= 3 * resting[0]) continue;
    risen.push(heights.join(","));
    if (risen.length === 1) await app.screenshot("onboarding-3-hardware-testing", { docs: true });
  }
  assert.ok(risen.length >= 3, `the bars rose with the speech (${risen.length} pictures)`);
  assert.ok(new Set(risen).size >= 3, "the bars moved with the speech");

  await clickButton("Everything's Working");
  await waitForStep("hotkey");
  const levelsAtNext = (await app.received("mic-test-level")).length;
  assert.ok(levelsAtNext > 20, "levels arrived while the test ran");
  await speak("still listening");
  assert.equal(
    (await app.received("mic-test-level")).length,
    levelsAtNext,
    "the microphone test stopped with Next",
  );

  await clickButton("Back");
  await waitForStep("hardware");
  const after = await barHeights();
  assert.equal(new Set(after).size, 1, "the bars rest again");
  assert.equal(after[0], resting[0]);
  await clickButton("Everything's Working");
  await waitForStep("hotkey");
});

test("the finish leaves the 400×95 overlay showing Ready", async () => {
  await app.screenshot("onboarding-4-hotkey");
  await app.driver.actions().sendKeys(Key.TAB).perform();
  assert.equal(
    await app.driver.executeScript("return document.activeElement.textContent"),
    "Customize Hotkey",
  );
  await app.screenshot("onboarding-4-hotkey-keyboard-focus");
  await clickButton("Looks Good");
  await waitForStep("finish");
  await app.screenshot("onboarding-5-finish");
  await clickButton("Start Using Sonorix");
  await app.waitFor('return !document.querySelector("[data-testid=onboarding]")');
  await app.waitFor('return document.body.innerText.includes("Ready")');
  await sleep(300);
  assert.deepEqual(await windowSize(), { width: 400, height: 95 });
  assert.equal(JSON.parse(readFileSync(settingsPath, "utf8")).hasCompletedOnboarding, true);
  await app.screenshot("onboarding-6-overlay-ready");
  assert.equal(await currentStep(), null);
  // Not where the wizard stood: the overlay's own place, without the keyboard.
  await overlayAtItsPlace();
  await screenshotScreen(artifacts, "onboarding-6-overlay-at-its-place");
});
