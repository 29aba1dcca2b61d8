// "On this computer" in the real application: the API tab lists the built-in catalogue of
// models; with a test catalogue served slowly from the loopback interface a model is downloaded
// with its progress bar, cancelled and resumed with a range request, checked, taken into use and
// deleted; the wizard goes on once a model is on the computer; the polish switch says what it
// needs. Every state is photographed into the artifacts (the README's picture also into
// $SONORIX_DOCS_SCREENSHOTS when it is set).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import {
  chooseFromMenu,
  configure,
  goToProviderStep,
  reopenWizard,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { ModelDownloadServer } from "./support/model_download_server.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { key, sleep, speak, startTextField } from "./support/desktop.mjs";

const dataFolder = join(process.env.XDG_DATA_HOME, "com.sonorix.app");
const modelsFolder = join(dataFolder, "models");
const generator = new URL("../support/make_test_whisper_model.py", import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), "sonorix-local-models-"));

let app;
let server;
// A stand-in at the custom server's built-in address: a dictation on this computer asks it
// nothing.
let provider;

const sha1 = (path) => createHash("sha1").update(readFileSync(path)).digest("hex");
const row = (name) => `//*[@role="group"][@aria-label=${JSON.stringify(name)}]`;

async function clickInRow(name, button) {
  await app.driver
    .findElement(By.xpath(`${row(name)}//button[normalize-space()=${JSON.stringify(button)}]`))
    .click();
}

const rowText = (name) =>
  app.driver.executeScript(
    `return document.querySelector('[role=group][aria-label=${JSON.stringify(name)}]')?.innerText ?? null`,
  );

async function waitForRow(name, condition, timeoutMs = 30000) {
  try {
    await app.waitFor(
      `const row = document.querySelector('[role=group][aria-label=${JSON.stringify(name)}]');
       if (!row) return false;
       const bar = row.querySelector('[role=progressbar]');
       const percent = bar ? Number(bar.getAttribute('aria-valuenow')) : null;
       const buttons = [...row.querySelectorAll('button')].map((b) => b.textContent.trim());
       return (${condition})(row, percent, buttons);`,
      timeoutMs,
    );
  } catch {
    await app.screenshot("local-models-unexpected");
    throw new Error(
      `${name} never met ${condition}; it reads ${JSON.stringify(await rowText(name))}`,
    );
  }
}

async function openApiTab() {
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await (await app.driver.findElement(By.css('[role=tab][aria-label="API"]'))).click();
  try {
    await app.waitFor('return !!document.querySelector("[data-testid=local-models]")');
  } catch (error) {
    await app.screenshot("local-models-not-listed");
    throw new Error(
      `${error.message}; the page shows ${await app.driver.executeScript("return document.body.innerText")}`,
    );
  }
  await sleep(300); // the content fades in
}

async function closeSettings() {
  await (await app.driver.findElement(By.css('button[aria-label="Close settings"]'))).click();
  await app.waitFor('return !!document.querySelector("[data-testid=overlay-bar]")');
}

// Starts the application afresh on a settings file that chose "On this computer".
async function startOnThisComputer() {
  await app?.stop();
  app = await App.start();
  await configure(app, { hasCompletedOnboarding: true, apiProvider: "local" });
}

function makeModel(name, ...options) {
  const path = join(work, name);
  execFileSync("python3", [generator, ...options, path]);
  return path;
}

before(async () => {
  rmSync(join(dataFolder, "settings.json"), { force: true });
  rmSync(modelsFolder, { recursive: true, force: true });
  const english = makeModel("english.bin", "--english", "--script", "hello from the test model");
  const multilingual = makeModel("multilingual.bin", "--script", "hello from the test model");
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  server = new ModelDownloadServer({});
  server.bytesPerSecond = 400 * 1024;
  await server.listen();
  const entry = (id, name, path, multilingual) => {
    server.files[`/ggml-${id}.bin`] = readFileSync(path);
    return {
      id,
      file: `ggml-${id}.bin`,
      name,
      url: `${server.base}/ggml-${id}.bin`,
      sizeBytes: readFileSync(path).length,
      sha1: sha1(path),
      multilingual,
    };
  };
  const catalogue = [
    entry("tiny.en", "Tiny (English)", english, false),
    entry("base.en", "Base (English)", english, false),
    entry("base", "Base (multilingual)", multilingual, true),
    // Its published checksum is not the one of the bytes served: the download is refused.
    { ...entry("small", "Small (multilingual)", multilingual, true), sha1: "0".repeat(40) },
  ];
  writeFileSync(join(work, "catalogue.json"), JSON.stringify(catalogue));
});

after(async () => {
  await app?.stop();
  await server?.close();
  await provider?.close();
  delete process.env.SONORIX_TEST_MODEL_CATALOGUE;
  rmSync(join(dataFolder, "settings.json"), { force: true });
  rmSync(modelsFolder, { recursive: true, force: true });
  rmSync(work, { recursive: true, force: true });
});

test("the API tab lists the published models with their size, languages and cost here", async () => {
  await startOnThisComputer();
  await openApiTab();
  const radio = await app.driver.findElement(By.css('[data-provider="local"]'));
  assert.equal(await radio.getAttribute("aria-checked"), "true");
  assert.equal(
    await app.driver.findElements(By.css('input[aria-label="API Key"]')).then((f) => f.length),
    0,
  );
  const line = await app.driver.findElement(By.css("[data-testid=local-provider-line]")).getText();
  assert.match(line, /Free, private and works offline/);
  const names = await app.driver.executeScript(
    "return [...document.querySelectorAll('[role=group]')].map((g) => g.getAttribute('aria-label'))",
  );
  assert.deepEqual(names, [
    "Tiny (English)",
    "Base (English)",
    "Small (English)",
    "Tiny (multilingual)",
    "Base (multilingual)",
    "Small (multilingual)",
  ]);
  assert.match(
    await rowText("Base (English)"),
    /142 MB · English only · (about|under) \d* ?s? ?.*per dictation/,
  );
  assert.match(await rowText("Small (multilingual)"), /466 MB · Multilingual/);
  await app.screenshot("settings-api-local", { docs: true });
  await closeSettings();
});

test("a model is downloaded with its progress, cancelled, resumed from its part, used and deleted", async () => {
  process.env.SONORIX_TEST_MODEL_CATALOGUE = join(work, "catalogue.json");
  await startOnThisComputer();
  await openApiTab();
  await app.screenshot("local-models-none");

  // Base (English), the model in use by default, straight through.
  await clickInRow("Base (English)", "Download");
  await waitForRow(
    "Base (English)",
    "(row, percent) => percent >= 25 && /B\\/s/.test(row.innerText)",
  );
  assert.match(
    await rowText("Base (English)"),
    /[\d.]+ of [\d.]+ MB · [\d.]+ (KB|MB)\/s · (about \d+ s|less than a second) left/,
  );
  await app.screenshot("local-models-downloading");
  await waitForRow("Base (English)", "(row) => row.dataset.inUse === 'true'");
  const file = join(modelsFolder, "ggml-base.en.bin");
  assert.equal(sha1(file), JSON.parse(readFileSync(join(work, "catalogue.json")))[1].sha1);
  assert.equal(existsSync(`${file}.part`), false);
  await app.screenshot("local-models-installed");
  const inUse = await app.driver.executeScript(
    "return window.__SONORIX__.state().settings.localModel",
  );
  assert.equal(inUse, "ggml-base.en.bin");

  // Tiny (English): cancelled halfway, its part kept, resumed with a range request.
  server.ranges.length = 0;
  await clickInRow("Tiny (English)", "Download");
  await waitForRow("Tiny (English)", "(row, percent) => percent >= 20");
  await clickInRow("Tiny (English)", "Cancel");
  await waitForRow("Tiny (English)", "(row, percent, buttons) => buttons.includes('Resume')");
  const part = join(modelsFolder, "ggml-tiny.en.bin.part");
  assert.ok(existsSync(part), "the part is kept for a resume");
  assert.match(await rowText("Tiny (English)"), /[\d.]+ of [\d.]+ MB/);
  await app.screenshot("local-models-resume");
  await clickInRow("Tiny (English)", "Resume");
  await waitForRow("Tiny (English)", "(row, percent, buttons) => buttons.includes('Use')");
  const ranges = server.ranges.filter((r) => r.path === "/ggml-tiny.en.bin").map((r) => r.range);
  assert.ok(ranges.at(-1)?.startsWith("bytes="), `the resume asked for a range: ${ranges}`);
  assert.equal(existsSync(part), false);

  // Use Tiny, then delete it after the confirmation: Base is in use again.
  await clickInRow("Tiny (English)", "Use");
  await waitForRow("Tiny (English)", "(row) => row.dataset.inUse === 'true'");
  await clickInRow("Tiny (English)", "Delete");
  assert.match(await rowText("Tiny (English)"), /Delete 4\.6 MB from this computer\?/);
  await app.screenshot("local-models-delete-confirmation");
  await clickInRow("Tiny (English)", "Yes, delete");
  await waitForRow("Tiny (English)", "(row, percent, buttons) => buttons.includes('Download')");
  assert.equal(existsSync(join(modelsFolder, "ggml-tiny.en.bin")), false);
  await waitForRow("Base (English)", "(row) => row.dataset.inUse === 'true'");

  // A download whose checksum does not match is deleted, and the row says so, with Retry.
  await clickInRow("Small (multilingual)", "Download");
  await waitForRow("Small (multilingual)", "(row, percent, buttons) => buttons.includes('Retry')");
  assert.match(await rowText("Small (multilingual)"), /checksum/i);
  assert.equal(existsSync(join(modelsFolder, "ggml-small.bin")), false);
  assert.equal(existsSync(join(modelsFolder, "ggml-small.bin.part")), false);
  await app.screenshot("local-models-failed");
  await closeSettings();
});

test("a dictation on this computer is transcribed by the model in use and pasted, with no key", async () => {
  // The suite runs without a network but the loopback one; the model says this for any speech.
  const field = await startTextField("On This Computer Target");
  try {
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak("testing one two three");
    await key("ctrl+space");
    await waitForOverlay(app, (text) => /hello from the test model/i.test(text), "the transcript");
    await waitForIdle(app);
    await app.screenshot("overlay-result-local");
    await sleep(1500); // the paste and the clipboard restore
    assert.match(await field.text(), /^hello from the test model/i);
  } finally {
    field.close();
  }
  const state = await app.driver.executeScript("return window.__SONORIX__.state().settings");
  assert.equal(state.apiKey, null, "no key was asked for or kept");
  assert.equal(provider.uploads.length, 0, "no server was asked for the text");
  assert.equal(provider.polishRequests.length, 0);
});

test("the polish switch says what it needs without a chat server", async () => {
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await (await app.driver.findElement(By.css('[role=tab][aria-label="Polish"]'))).click();
  await app.waitFor('return !!document.querySelector("[data-testid=polish-needs]")');
  const polishSwitch = await app.driver.findElement(
    By.css('[role=switch][aria-label="AI Polish"]'),
  );
  assert.equal(await polishSwitch.getAttribute("disabled"), "true");
  await sleep(300);
  await app.screenshot("settings-polish-local");
  await closeSettings();
});

test("the wizard's provider step goes on once a model is on the computer", async () => {
  rmSync(modelsFolder, { recursive: true, force: true });
  await reopenWizard(app);
  await goToProviderStep(app);
  await app.waitFor('return !!document.querySelector("[data-testid=local-models]")');
  await sleep(400);
  const next = () =>
    app.driver.findElement(By.xpath('//button[normalize-space()="Connect & Continue"]'));
  assert.equal(await (await next()).getAttribute("disabled"), "true");
  await app.screenshot("onboarding-2-local");
  // The connection drops halfway through the first transfer: the download goes on from there.
  const asked = server.ranges.length;
  server.dropOnce.add("/ggml-base.en.bin");
  await clickInRow("Base (English)", "Download");
  await waitForRow("Base (English)", "(row, percent) => percent >= 25");
  await app.screenshot("onboarding-2-local-downloading");
  await waitForRow("Base (English)", "(row) => row.dataset.inUse === 'true'");
  const transfers = server.ranges.slice(asked).filter((r) => r.path === "/ggml-base.en.bin");
  assert.equal(transfers[0].range, null);
  const resumedAt = Number(/^bytes=(\d+)-$/.exec(transfers[1]?.range ?? "")?.[1]);
  assert.ok(resumedAt > 0, `the second transfer resumed: ${JSON.stringify(transfers)}`);
  assert.ok(existsSync(join(modelsFolder, "ggml-base.en.bin")));
  await app.waitFor(
    `return !document.evaluate('//button[normalize-space()="Connect & Continue"]', document, null, 9).singleNodeValue.disabled`,
  );
  await app.screenshot("onboarding-2-local-ready");
  await (await next()).click();
  await app.waitFor(
    'return document.querySelector("[data-testid=onboarding]")?.dataset.step === "hardware"',
  );
});
