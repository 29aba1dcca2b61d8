// Dictations into programs that no one here wrote — terminals, a browser, a GTK entry, Emacs —
// each with its own paste keys, and the whole clipboard (and for Shift+Insert the primary
// selection) given back after each: images, copied files, rich text, plain text. A program can
// be given paste keys of its own in the settings.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import {
  chooseFromMenu,
  configure,
  configureLocalProvider,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { clipboard, key, setClipboard, sleep, speak, startTextField } from "./support/desktop.mjs";
import {
  clipboardFormats,
  focusWindow,
  ownClipboard,
  primary,
  setPrimary,
  startChromiumTextArea,
  startEmacs,
  startTerminal,
} from "./support/paste_targets.mjs";

let app;
let provider;

before(async () => {
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app);
});

after(async () => {
  await app?.stop();
  await provider?.close();
});

/** One dictation through the real key and speech; the provider answers "hello, world.". */
async function dictate() {
  await key("ctrl+space");
  await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
  await speak("hello world");
  await key("ctrl+space");
  await waitForIdle(app);
  await sleep(1200); // the paste and the clipboard's return
}

const DICTATED = "hello, world.";

for (const kind of ["xterm", "xfce4-terminal", "kitty"]) {
  test(`a dictation reaches ${kind} running cat, and the clipboard comes back`, async () => {
    const terminal = await startTerminal(kind, `Paste target ${kind}`);
    try {
      await setClipboard("copied before");
      await dictate();
      assert.equal(await terminal.text(), DICTATED);
      assert.equal(clipboard(), "copied before");
    } finally {
      terminal.close();
    }
  });
}

test("a dictation reaches a Chromium text area", async () => {
  const area = await startChromiumTextArea("Paste target Chromium");
  try {
    await dictate();
    assert.equal(await area.text(), DICTATED);
  } finally {
    area.close();
  }
});

test('"Paste with: Type the text" types into xterm and leaves the clipboard alone', async () => {
  await configureLocalProvider(app, { pasteMethod: "type" });
  const terminal = await startTerminal("xterm", "Typing target xterm");
  try {
    const image = await ownClipboard({ "image/png": pngBytes() });
    await dictate();
    assert.equal(await terminal.text(), DICTATED);
    assert.deepEqual(Object.keys(clipboardFormats()), ["image/png"]);
    image.close();
  } finally {
    terminal.close();
    await configure(app, { pasteMethod: "automatic" });
  }
});

// What the user had before the dictation; neither may be pasted in its place.
const SECRET = "sk-test-FAKE-password-on-the-clipboard";
const SELECTED = "words selected before";

test("Emacs gets the dictated text by default, never the clipboard before it", async () => {
  const emacs = await startEmacs("Paste target Emacs");
  try {
    await setClipboard(SECRET);
    await setPrimary(SELECTED);
    await dictate();
    assert.equal(await emacs.text(), DICTATED);
    assert.equal(clipboard(), SECRET);
    assert.equal(primary(), SELECTED);
  } finally {
    emacs.close();
  }
});

// xterm reads the primary selection on Shift+Insert, GTK programs (and Emacs) the clipboard.
const shiftInsertTargets = {
  xterm: () => startTerminal("xterm", "Shift-Insert xterm"),
  "a GTK entry": () => startTextField("Shift-Insert GTK entry"),
};

for (const [what, start] of Object.entries(shiftInsertTargets)) {
  test(`"Paste with: Shift+Insert" puts the dictated text into ${what}; clipboard and primary come back`, async () => {
    await configure(app, { pasteMethod: "shift-insert" });
    const target = await start();
    try {
      await setClipboard(SECRET);
      await setPrimary(SELECTED);
      await dictate();
      assert.equal(await target.text(), DICTATED);
      assert.equal(clipboard(), SECRET);
      assert.equal(primary(), SELECTED);
    } finally {
      target.close();
      await configure(app, { pasteMethod: "automatic" });
    }
  });
}

const settingsPath = join(process.env.XDG_DATA_HOME ?? "", "com.sonorix.app", "settings.json");
const storedSettings = () =>
  existsSync(settingsPath) ? JSON.parse(readFileSync(settingsPath, "utf8")) : {};
const find = (css) => app.driver.findElement(By.css(css));

async function openAdvancedSettings() {
  await chooseFromMenu(app, "Settings");
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await (await find('[role=tab][aria-label="Advanced"]')).click();
  await sleep(300); // the content fades in
  await app.driver.executeScript(
    'const box = document.querySelector("[role=tabpanel]"); box.scrollTop = box.scrollHeight;',
  );
  await sleep(100);
}

async function waitForStored(name, value, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const stored = storedSettings()[name];
    if (JSON.stringify(stored) === JSON.stringify(value)) return;
    await sleep(50);
  }
  assert.deepEqual(storedSettings()[name], value);
}

test("a program added in the advanced tab after a dictation pastes its own way the next time", async () => {
  const terminal = await startTerminal("xterm", "Own paste keys xterm");
  try {
    await dictate(); // automatic: xterm's Shift+Insert
    assert.equal(await terminal.text(), DICTATED);

    await openAdvancedSettings();
    await app.screenshot("settings-advanced-paste-target-offered");
    await (
      await app.driver.findElement(By.xpath('//button[normalize-space(.)="Add XTerm"]'))
    ).click();
    await waitForStored("programPasteMethods", [{ program: "XTerm", method: "shift-insert" }]);
    const own = await find('select[aria-label="Paste into XTerm with"]');
    await own.findElement(By.css('option[value="type"]')).click();
    await waitForStored("programPasteMethods", [{ program: "XTerm", method: "type" }]);
    await sleep(200);
    await app.screenshot("settings-advanced-program-paste-methods");
    await (await find('button[aria-label="Close settings"]')).click();
    await app.waitFor('return !!document.querySelector("[data-testid=overlay-bar]")');
    await focusWindow(terminal.id);

    // Typed, not pasted: the clipboard's owner keeps the clipboard throughout.
    const image = await ownClipboard({ "image/png": pngBytes() });
    let lostTheClipboard = false;
    image.exited.then(() => (lostTheClipboard = true));
    await dictate();
    assert.equal(await terminal.text(), DICTATED + DICTATED);
    assert.equal(lostTheClipboard, false, "the text was typed, the clipboard left alone");
    image.close();
  } finally {
    terminal.close();
    await configure(app, { programPasteMethods: [] });
  }
});

function pngBytes() {
  return execFileSync("convert", ["-size", "24x16", "gradient:red-blue", "png:-"]);
}

const roundTrips = {
  "a PNG image": () => ({ "image/png": pngBytes() }),
  "copied files": () => ({
    "x-special/gnome-copied-files": Buffer.from("copy\nfile:///tmp/Reports/Q3%20plan.odt"),
    "text/uri-list": Buffer.from("file:///tmp/Reports/Q3%20plan.odt\r\n"),
    UTF8_STRING: Buffer.from("/tmp/Reports/Q3 plan.odt"),
  }),
  "rich text": () => ({
    "text/html": Buffer.from('<meta charset="utf-8"><b>Grüße</b> and <i>links</i>'),
    "text/plain;charset=utf-8": Buffer.from("Grüße and links"),
    UTF8_STRING: Buffer.from("Grüße and links"),
  }),
  "plain text": () => ({ UTF8_STRING: Buffer.from("just text ✓") }),
};

for (const [what, formats] of Object.entries(roundTrips)) {
  test(`${what} on the clipboard comes back with the same formats and bytes`, async () => {
    const before = formats();
    const owner = await ownClipboard(before);
    const field = await startTextField(`Round trip ${what}`);
    try {
      await dictate();
      assert.equal(await field.text(), DICTATED);
      await owner.exited; // the dictation took the clipboard over from its owner
      const after = clipboardFormats();
      assert.deepEqual(Object.keys(after).sort(), Object.keys(before).sort());
      for (const [target, bytes] of Object.entries(before))
        assert.ok(after[target].equals(bytes), `${target} comes back byte for byte`);
      if (before["image/png"]) {
        // A program that pastes the image gets an image of the same size.
        const size = execFileSync("identify", ["-format", "%wx%h", "png:-"], {
          input: after["image/png"],
          encoding: "utf8",
        });
        assert.equal(size, "24x16");
      }
    } finally {
      field.close();
      owner.close();
    }
  });
}

test("an empty clipboard keeps the dictated text, as before", async () => {
  const owner = await ownClipboard({ UTF8_STRING: Buffer.from("gone soon") });
  owner.close();
  await owner.exited;
  assert.deepEqual(clipboardFormats(), {});
  const field = await startTextField("Round trip empty");
  try {
    await dictate();
    assert.equal(await field.text(), DICTATED);
    assert.equal(clipboard(), DICTATED);
  } finally {
    field.close();
  }
});
