// A take is never lost, with the real application, the global key and spoken words: polish that
// yields no text, a press while an earlier take is processed, a refused key mended before
// Retry, Escape while a slow server thinks, a local server that is not running, the hotkey
// while Sonorix's own wizard or settings show, a window switch before the paste, and two
// dictations in a row.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { clipboard, key, sleep, speak, startTextField } from "./support/desktop.mjs";
import {
  chooseFromMenu,
  clickButton,
  configure,
  configureLocalProvider,
  FAKE_KEY,
  startTake,
  stopTake,
  storedHistory,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";

const run = promisify(execFile);
let app;
let provider;

before(async () => {
  provider = new ProviderServer();
  provider.transcript = "kept words";
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app, { keepHistory: true });
});

after(async () => {
  await app?.stop();
  await provider?.close();
});

test("polish that the reader used to miss: each reply delivers the right text, none an empty one", async () => {
  await configure(app, { polishEnabled: true });
  provider.polishPieces = ["Kept ", "words."];
  provider.pieceDelayMs = 50;
  const cases = [
    { style: "no-space", text: "Kept words.", polished: true },
    { style: "plain", text: "Kept words.", polished: true },
    { style: "empty", text: "kept words", polished: false, notice: "Polish Failed" },
  ];
  try {
    for (const { style, text, polished, notice } of cases) {
      provider.polishStyle = style;
      const field = await startTextField(`Polish ${style}`);
      try {
        await startTake(app);
        await speak("kept words");
        await stopTake(app);
        if (notice) await waitForOverlay(app, (shown) => shown.includes(notice), notice, 20000);
        await waitForIdle(app);
        await sleep(1200);
        assert.equal(await field.text(), text, style);
        const [latest] = await storedHistory(app);
        assert.deepEqual([latest.text, latest.wasPolished], [text, polished], style);
      } finally {
        field.close();
      }
    }
    assert.ok(
      (await storedHistory(app)).every((record) => record.text.trim() !== ""),
      "no empty text",
    );
  } finally {
    provider.polishStyle = "stream";
    provider.pieceDelayMs = 500;
    await configure(app, { polishEnabled: false });
  }
});

test("a press while the first take is transcribed records a second; both arrive in order", async () => {
  const field = await startTextField("Two Takes");
  const uploads = provider.uploads.length;
  provider.transcripts = ["first take", "second take"];
  provider.holdTranscriptions = true;
  try {
    await startTake(app);
    await speak("first take");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    await startTake(app); // at once, while the first take is still held back
    await speak("second take");
    await stopTake(app);
    await sleep(500);
    assert.equal(provider.uploads.length, uploads + 1, "the second waits for the first");
    provider.release();
    await waitForOverlay(app, (text) => text.includes("second take"), "the second text", 20000);
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(provider.uploads.length, uploads + 2);
    assert.ok(provider.uploads.at(-1).wav.seconds > 0.5, "the second take holds its speech");
    assert.match(await field.text(), /^first take ?second take$/);
    const [second, first] = await storedHistory(app);
    assert.deepEqual([first.text, second.text], ["first take", "second take"]);
  } finally {
    provider.release();
    provider.transcripts = [];
    field.close();
  }
});

test("a refused key keeps the take: the server's words show, and Retry after a new key pastes it", async () => {
  const field = await startTextField("Refused Key");
  const newKey = "sk-test-MENDED-1111";
  provider.acceptedKey = newKey;
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Invalid API key"), "the refusal", 20000);
    const shown = await waitForOverlay(app, (text) => text.includes("Retry"), "Retry");
    assert.match(shown, /Invalid API Key/, "the server's own message");
    await sleep(400);
    await app.screenshot("take-refused-key-retry");
    // The settings store the mended key; the take waits meanwhile.
    assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: newKey }), {
      ok: null,
    });
    await clickButton(app, "Retry");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(provider.uploads.at(-1).authorization, `Bearer ${newKey}`);
    assert.equal(await field.text(), "kept words");
  } finally {
    provider.acceptedKey = null;
    await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY });
    await configureLocalProvider(app, { keepHistory: true });
    field.close();
  }
});

test("Escape while a slow server holds the take ends the wait at once and keeps Retry", async () => {
  const field = await startTextField("Slow Server");
  await configure(app, {}); // a fresh page: nothing delivered yet
  provider.transcript = "slow words";
  provider.holdTranscriptions = true;
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    await sleep(600);
    await app.screenshot("take-processing-cancel-button");
    await key("Escape");
    await waitForOverlay(app, (text) => text.includes("Cancelled"), '"Cancelled"');
    await waitForOverlay(app, (text) => text.includes("Retry"), "Retry");
    await sleep(400);
    await app.screenshot("take-cancelled");
    provider.release(); // the server's late answer goes to a request that is gone
    await sleep(1000);
    const state = () => app.driver.executeScript("return window.__SONORIX__.state().dictation");
    assert.equal((await state()).lastOutput, "", "nothing delivered after the cancel");
    assert.match((await state()).error.message, /Cancelled/, "the take still waits for Retry");

    await clickButton(app, "Retry");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(await field.text(), "slow words", "the same take, pasted where it began");
  } finally {
    provider.release();
    provider.transcript = "kept words";
    field.close();
  }
});

test("a local server that is not running is named, and Retry once it runs delivers the take", async () => {
  const field = await startTextField("Server Down");
  await provider.close();
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(
      app,
      (text) => text.includes("No server answers at localhost:11434. Is it running?"),
      "the missing server",
      20000,
    );
    await sleep(400);
    await app.screenshot("take-no-server");
    await provider.listen(11434, "127.0.0.1");
    await clickButton(app, "Retry");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(await field.text(), "kept words");
  } finally {
    if (!provider.server.listening) await provider.listen(11434, "127.0.0.1");
    field.close();
  }
});

async function waitForStep(id) {
  await app.waitFor(
    `const s = document.querySelectorAll('[data-testid=onboarding] section');
     return s.length === 1 && document.querySelector('[data-testid=onboarding]').dataset.step === ${JSON.stringify(id)}`,
  );
  await sleep(150); // the slide has settled
}

test("the hotkey on the wizard's hotkey step runs a test dictation shown in the wizard, never pasted", async () => {
  await configure(app, { hasCompletedOnboarding: false });
  const uploads = provider.uploads.length;
  const historyBefore = (await storedHistory(app)).length;
  let field;
  try {
    await clickButton(app, "Get Started");
    await waitForStep("api");
    await key("ctrl+space"); // elsewhere in the wizard the hotkey does nothing
    await sleep(1000);
    assert.equal(
      await app.driver.executeScript("return window.__SONORIX__.state().dictation.recording"),
      false,
    );
    await app.driver.findElement(By.css('[data-provider="custom"]')).click();
    await clickButton(app, "Connect & Continue");
    await waitForStep("hardware");
    await clickButton(app, "Everything's Working");
    await waitForStep("hotkey");
    field = await startTextField("Behind The Wizard"); // would receive a paste
    await key("ctrl+space");
    await waitForOverlay(
      app,
      (text) => text.includes("press the hotkey again"),
      "the try's recording",
    );
    await app.screenshot("take-wizard-try-recording");
    await speak("kept words");
    await key("ctrl+space");
    await waitForOverlay(
      app,
      (text) => text.includes("You said:\nkept words"),
      "the try's text",
      20000,
    );
    await sleep(300);
    await app.screenshot("take-wizard-try-done");
    assert.equal(provider.uploads.length, uploads + 1);
    await sleep(1000);
    assert.equal(await field.text(), "", "nothing pasted");
    assert.equal((await storedHistory(app)).length, historyBefore, "nothing kept in the history");
  } finally {
    field?.close();
    await configureLocalProvider(app, { keepHistory: true });
  }
});

test("with the settings open the hotkey records nothing and says so in the settings", async () => {
  const uploads = provider.uploads.length;
  try {
    await chooseFromMenu(app, "Settings");
    await app.waitFor("return window.__SONORIX__.state().dictation.settingsOpen");
    await sleep(500);
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Close the settings to dictate"), "the line");
    await app.screenshot("take-settings-open-hotkey");
    await sleep(1000);
    const { dictation } = await app.driver.executeScript("return window.__SONORIX__.state()");
    assert.equal(dictation.recording, false);
    assert.equal(provider.uploads.length, uploads);
  } finally {
    await configureLocalProvider(app, { keepHistory: true });
  }
});

test("a window switch while the take is processed: the new window is untouched, the text on the clipboard", async () => {
  const meant = await startTextField("Meant Window");
  let other;
  provider.holdTranscriptions = true;
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    other = await startTextField("Other Window"); // the user clicked elsewhere meanwhile
    provider.release();
    await waitForOverlay(app, (text) => text.includes("Meant for “Meant Window”"), "the note");
    await sleep(400);
    await app.screenshot("take-meant-for-another-window");
    assert.equal(clipboard(), "kept words");
    await sleep(1000);
    assert.equal(await other.text(), "", "the other window is untouched");
    assert.equal(await meant.text(), "", "nothing was typed after the switch");
  } finally {
    provider.release();
    other?.close();
    meant.close();
  }

  // "Paste now" pastes where the focus is when it is pressed.
  const target = await startTextField("Paste Now Target");
  provider.holdTranscriptions = true;
  let first;
  try {
    first = await startTextField("Started Here");
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Processing"), '"Processing"');
    first.close();
    await sleep(300);
    const { stdout } = await run("xdotool", ["search", "--name", "^Paste Now Target$"]);
    await run("xdotool", ["windowactivate", "--sync", stdout.trim().split("\n")[0]]);
    provider.release();
    await waitForOverlay(app, (text) => text.includes("Paste now"), '"Paste now"');
    await clickButton(app, "Paste now");
    await sleep(1500);
    assert.equal(await target.text(), "kept words");
  } finally {
    provider.release();
    first?.close();
    target.close();
  }
});

test("two dictations in a row into one field read “One. Two.”", async () => {
  const field = await startTextField("Follow On");
  provider.transcripts = ["One period", "Two period"];
  try {
    for (const spoken of ["one", "two"]) {
      await startTake(app);
      await speak(spoken);
      await stopTake(app);
      await waitForIdle(app);
      await sleep(1200);
    }
    assert.equal(await field.text(), "One. Two.");
  } finally {
    provider.transcripts = [];
    field.close();
  }
});
