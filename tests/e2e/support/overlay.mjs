// Waiting on what the overlay shows, and settings changes that the page then loads.
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { key, sleep, speak, startTextField } from "./desktop.mjs";

export function overlayText(app) {
  return app.driver.executeScript("return document.body.innerText");
}

export async function waitForOverlay(app, predicate, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let text = "";
  while (Date.now() < deadline) {
    text = await overlayText(app);
    if (predicate(text)) return text;
    await sleep(50);
  }
  throw new Error(`overlay never showed ${what}; it shows: ${JSON.stringify(text)}`);
}

export function waitForIdle(app, timeoutMs = 20000) {
  return waitForOverlay(
    app,
    (text) => !/Recording|Processing|Transcribing|Polishing/i.test(text),
    "an idle state",
    timeoutMs,
  );
}

// Stores the settings, saves them, and reloads the page so that it reads them.
export async function configure(app, settings) {
  for (const [key, value] of Object.entries(settings))
    assert.deepEqual(await app.invoke("plugin:store|set", { path: "settings.json", key, value }), {
      ok: null,
    });
  assert.deepEqual(await app.invoke("plugin:store|save", { path: "settings.json" }), { ok: null });
  await app.driver.navigate().refresh();
  await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")');
  await waitForOverlay(app, (text) => text.includes("Ready"), "the loaded overlay");
  await sleep(300); // the page subscribes to the global keys as it loads
}

export const FAKE_KEY = "sk-test-FAKE-0000";

// The local provider (127.0.0.1:11434) with a fake key, and a finished set-up with polish off;
// `settings` adds to or overrides those settings.
export async function configureLocalProvider(app, settings = {}) {
  assert.deepEqual(await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY }), {
    ok: null,
  });
  await configure(app, {
    hasCompletedOnboarding: true,
    apiProvider: "custom",
    sttModel: "whisper-1",
    customServerUrl: "http://localhost:11434/v1",
    customPlainKeyAllowedFor: "",
    customPolishModel: "llama3",
    polishEnabled: false,
    ...settings,
  });
}

export async function clickButton(app, name) {
  const button = await app.driver.findElement(
    By.xpath(`//button[@aria-label="${name}" or normalize-space(.)="${name}"]`),
  );
  await button.click();
}

// The overlay's gear opens its menu (a click on the gear of an open menu closes it); `item` is
// "Settings", "History" or "Quit".
export async function openMenu(app) {
  const gear = await app.driver.findElement(By.css('button[aria-label="Menu"]'));
  if ((await gear.getAttribute("aria-expanded")) !== "true") await gear.click();
  await app.waitFor(
    'return document.querySelector("[role=menu]")?.getAttribute("aria-hidden") === "false"',
  );
}

export async function chooseFromMenu(app, item) {
  await openMenu(app);
  const choice = await app.driver.findElement(
    By.xpath(`//*[@role="menu"]/*[@role="menuitem"][normalize-space(.)="${item}"]`),
  );
  await choice.click();
}

// Shows the first-run wizard again, as a first start would: the page reloads without a finished
// set-up.
export async function reopenWizard(app) {
  await app.invoke("plugin:store|set", {
    path: "settings.json",
    key: "hasCompletedOnboarding",
    value: false,
  });
  await app.invoke("plugin:store|save", { path: "settings.json" });
  await app.driver.navigate().refresh();
  await app.waitFor('return !!document.querySelector("[data-testid=onboarding]")', 15000);
}

// The wizard's "Get Started", up to the provider step. Right after a reload the window is still
// changing to the wizard's size, and a click in that moment can miss the button: it is clicked
// until the step shows.
export async function goToProviderStep(app) {
  for (let attempt = 1; ; attempt += 1) {
    await app.driver.findElement(By.xpath('//button[normalize-space()="Get Started"]')).click();
    try {
      await app.waitFor(
        'return document.querySelector("[data-testid=onboarding]")?.dataset.step === "api"',
        3000,
      );
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Control+Space, and the overlay records.
export async function startTake(app) {
  await key("ctrl+space");
  await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
}

// Control+Space again, and the recording has stopped.
export async function stopTake(app) {
  await key("ctrl+space");
  await waitForOverlay(app, (text) => !text.includes("Recording..."), "the stop");
}

// A fresh text field titled `title` with the focus, and a take of `words` spoken into the
// microphone, stopped; the caller closes the field it gets.
export async function dictateInto(app, title, words) {
  const field = await startTextField(title);
  try {
    await startTake(app);
    await speak(words);
    await stopTake(app);
    return field;
  } catch (error) {
    field.close();
    throw error;
  }
}

// The history as stored, newest first.
export async function storedHistory(app) {
  const reply = await app.invoke("plugin:store|get", { path: "settings.json", key: "history" });
  return (reply.ok ?? []).sort((a, b) => b.timestamp - a.timestamp);
}
