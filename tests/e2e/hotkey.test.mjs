// The dictation hotkey on the headless desktop: Control+Space held by another program, a new
// combination chosen in the settings' recorder, kept across a restart, hold-to-talk, and one
// running copy when Sonorix is started twice.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { readdirSync, readFileSync, readlinkSync, realpathSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { key, sleep, speak, startTextField } from "./support/desktop.mjs";

const run = promisify(execFile);
const FAKE_KEY = "sk-test-FAKE-0000";
const binary = realpathSync(process.env.SONORIX_BINARY ?? "sonorix");
const grabberPath = join(dirname(binary), "..", "tests", "e2e", "key_grabber");
const TAKEN = "Ctrl+Space is in use by another app";

let app;
let provider;
let grabber;

/** Another program that holds a combination until it is stopped. */
async function holdKeys(...args) {
  const child = spawn(grabberPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => String(chunk).includes("held") && resolve());
    child.on("exit", (code) => reject(new Error(`key_grabber ended with ${code}`)));
    child.on("error", reject); // not built beside the application
  });
  return {
    stop() {
      child.stdin.end();
      return new Promise((resolve) => child.on("exit", resolve));
    },
  };
}

const pageText = () => app.driver.executeScript("return document.body.innerText");

async function waitForText(predicate, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let text = "";
  while (Date.now() < deadline) {
    text = await pageText();
    if (predicate(text)) return text;
    await sleep(50);
  }
  throw new Error(`the page never showed ${what}; it shows: ${JSON.stringify(text)}`);
}

async function storeSettings(settings) {
  for (const [k, value] of Object.entries(settings))
    await app.invoke("plugin:store|set", { path: "settings.json", key: k, value });
  await app.invoke("plugin:store|save", { path: "settings.json" });
}

async function reload() {
  await app.driver.navigate().refresh();
  await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")');
  await sleep(500); // settings load, the hotkey is applied, the keys are subscribed
}

async function startApp() {
  app = await App.start();
  await sleep(500);
}

/** Sonorix processes of this desktop session: the application that `sonorix` starts. */
function sonorixProcesses() {
  const application = join(dirname(binary), "sonorix-app");
  const mine = `XDG_RUNTIME_DIR=${process.env.XDG_RUNTIME_DIR}\0`;
  return readdirSync("/proc")
    .filter((pid) => /^\d+$/.test(pid))
    .filter((pid) => {
      try {
        return (
          readlinkSync(`/proc/${pid}/exe`) === application &&
          readFileSync(`/proc/${pid}/environ`, "latin1").includes(mine)
        );
      } catch {
        return false;
      }
    });
}

async function focusSonorix() {
  const { stdout } = await run("xdotool", ["search", "--name", "^Sonorix$"]);
  for (const id of stdout.trim().split("\n")) {
    try {
      await run("xdotool", ["windowactivate", "--sync", id]);
      return;
    } catch {
      // not a mapped window
    }
  }
}

before(async () => {
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  grabber = await holdKeys("space", "ctrl");
  await startApp();
  await app.invoke("set_provider_api_key", { name: "custom", key: FAKE_KEY });
  await storeSettings({
    hasCompletedOnboarding: true,
    apiProvider: "custom",
    sttModel: "whisper-1",
    polishEnabled: false,
  });
});

after(async () => {
  // The suites after this one share the desktop session and expect the default hotkey.
  await storeSettings({ hotkey: "Ctrl+Space", hotkeyMode: "toggle" }).catch(() => {});
  await app?.stop();
  await grabber?.stop();
  await provider?.close();
});

test("with Control+Space held elsewhere Sonorix starts, says so, and opens the recorder", async () => {
  assert.deepEqual(await app.invoke("get_hotkey"), {
    ok: {
      hotkey: null,
      error: "Failed to register hotkey Ctrl+Space: it is already held by another program",
    },
  });
  await app.driver.navigate().refresh();
  await waitForText((text) => text.includes(TAKEN), "the hotkey notice");
  await app.screenshot("hotkey-taken-overlay");
  await waitForText((text) => text.includes("Audio Settings"), "the audio settings", 5000);
  const recorder = await app.driver.findElement(By.css('[data-testid="hotkey-recorder"]'));
  assert.match(await recorder.getText(), /Ctrl\s*\+\s*Space/);
  assert.match(await pageText(), /already held by another program/);
  await sleep(400);
  await app.screenshot("hotkey-taken-settings");
});

test("Control+Alt+D set in the recorder starts and stops a dictation", async () => {
  await focusSonorix();
  const recorder = await app.driver.findElement(By.css('[data-testid="hotkey-recorder"]'));
  await recorder.click();
  await waitForText((text) => text.includes("Press a combination"), "the recorder listening");
  await app.screenshot("hotkey-recorder-listening");
  await key("ctrl+alt+d");
  await waitForText((text) => !text.includes("already held"), "the error gone");
  assert.match(await recorder.getText(), /Ctrl\s*\+\s*Alt\s*\+\s*D/);
  assert.deepEqual(await app.invoke("get_hotkey"), { ok: { hotkey: "Ctrl+Alt+D", error: null } });
  assert.deepEqual(await app.invoke("plugin:store|get", { path: "settings.json", key: "hotkey" }), {
    ok: "Ctrl+Alt+D",
  });
  await app.screenshot("hotkey-recorder-set");
  await app.driver.findElement(By.css('[aria-label="Close settings"]')).click();
  await waitForText((text) => text.includes("Ready") && !text.includes(TAKEN), "a clean overlay");

  const field = await startTextField("Hotkey Target");
  try {
    await key("ctrl+alt+d");
    await waitForText((text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello comma world period");
    await key("ctrl+alt+d");
    await waitForText((text) => text.includes("hello, world."), "the transcript", 20000);
    await sleep(1500); // the paste
    assert.equal(await field.text(), "hello, world.");
  } finally {
    field.close();
  }
});

test("a restart keeps Control+Alt+D while Control+Space is still held elsewhere", async () => {
  await app.stop();
  await startApp();
  await app.waitFor('return document.body.innerText.includes("Ready")');
  await sleep(500);
  assert.deepEqual(await app.invoke("get_hotkey"), { ok: { hotkey: "Ctrl+Alt+D", error: null } });
  assert.ok(!(await pageText()).includes(TAKEN));
});

test("a second start exits 0, leaves one process and brings the settings forward", async () => {
  assert.equal(sonorixProcesses().length, 1);
  const second = spawn(binary, [], { stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  second.stderr.on("data", (chunk) => (stderr += chunk));
  const code = await new Promise((resolve) => second.on("exit", resolve));
  assert.equal(code, 0, stderr);
  assert.match(stderr, /already running/);
  await waitForText((text) => text.includes("Audio Settings"), "the settings brought forward");
  await app.screenshot("hotkey-second-start-settings");
  assert.equal(sonorixProcesses().length, 1);
  assert.deepEqual(await app.invoke("greet", { name: "still" }), {
    ok: "Hello, still! You've been greeted from C++!",
  });
  await app.driver.findElement(By.css('[aria-label="Close settings"]')).click();
});

test("hold to talk: a 2 s hold with speech is pasted at the release", async () => {
  await storeSettings({ hotkeyMode: "hold" });
  await reload();
  const field = await startTextField("Hold Target");
  try {
    const pressed = Date.now();
    await run("xdotool", ["keydown", "ctrl+alt+d"]);
    await waitForText((text) => text.includes("Recording..."), '"Recording..."');
    await speak("hello comma world period");
    await sleep(Math.max(0, 2000 - (Date.now() - pressed)));
    assert.match(await pageText(), /Recording/, "still recording while held");
    await run("xdotool", ["keyup", "ctrl+alt+d"]);
    await waitForText((text) => text.includes("hello, world."), "the transcript", 20000);
    await sleep(1500);
    assert.equal(await field.text(), "hello, world.");
  } finally {
    field.close();
    await storeSettings({ hotkeyMode: "toggle" });
  }
});

test("the wizard's hotkey step shows the hotkey in force and opens the recorder", async () => {
  await storeSettings({ hasCompletedOnboarding: false });
  await reload();
  const click = async (label) => {
    const button = await app.driver.findElement(
      By.xpath(`//button[contains(normalize-space(.), ${JSON.stringify(label)})]`),
    );
    await button.click();
    await sleep(700); // the step slides in
  };
  try {
    await click("Get Started");
    await click("Custom");
    await click("Connect & Continue");
    await click("Everything's Working");
    const caps = await app.driver.findElement(By.css('[aria-label="Ctrl+Alt+D"]'));
    assert.match(await caps.getText(), /Ctrl\s*\+\s*Alt\s*\+\s*D/);
    await click("Customize Hotkey");
    await waitForText((text) => text.includes("Press a combination"), "the recorder listening");
    await app.screenshot("hotkey-wizard-recorder");
  } finally {
    await storeSettings({ hasCompletedOnboarding: true });
  }
});
