// The log file with the real application: where it is, what one dictation leaves in it (each
// step with its time, the paste target's program), what a refused connection, a rejected key and
// an empty polish leave, that standard error has the same lines, that neither the key nor a word
// of the dictated text is ever in it, and the advanced tab's button that shows its folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import { By } from "selenium-webdriver";
import { App } from "./support/app.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import { key, setClipboard, sleep, speak, startTextField } from "./support/desktop.mjs";
import {
  configure,
  configureLocalProvider,
  FAKE_KEY,
  waitForIdle,
  waitForOverlay,
} from "./support/overlay.mjs";

const stateHome = process.env.XDG_STATE_HOME || join(process.env.HOME, ".local", "state");
const logFolder = join(stateHome, "sonorix");
const logFile = join(logFolder, "sonorix.log");
const dataHome = process.env.XDG_DATA_HOME;
const configHome = process.env.XDG_CONFIG_HOME;
const openedFolders = join(dataHome, "opened-folders.txt");

// Words the provider answers with: none of them is in any other line the log could hold.
const SENTENCE = "quokkas juggle marmalade beneath zeppelins";
const WORDS = SENTENCE.split(" ");
// What the clipboard holds before each dictation: its content is never in the log either.
const PREVIOUS_CLIPBOARD = "wombat-previous-clipboard";

let app;
let provider;
let logStart = 0; // where this run's lines begin: the suites share one desktop session

// The lines written since `from` (bytes into the file), across a rotation.
function logSince(from) {
  if (!existsSync(logFile)) return [];
  const current = readFileSync(logFile, "utf8");
  const rotated = existsSync(`${logFile}.1`) ? readFileSync(`${logFile}.1`, "utf8") : "";
  const text =
    Buffer.byteLength(current) >= from ? current.slice(from) : rotated.slice(from) + current;
  return text.split("\n").filter(Boolean);
}

const logSize = () => (existsSync(logFile) ? statSync(logFile).size : 0);

async function waitForLog(from, pattern, what) {
  for (let i = 0; i < 200; i++) {
    const lines = logSince(from);
    if (lines.some((line) => pattern.test(line))) return lines;
    await sleep(50);
  }
  assert.fail(`the log never had ${what}:\n${logSince(from).join("\n")}`);
}

// The patterns, each matched by a later line than the one before.
function assertInOrder(lines, patterns) {
  let at = 0;
  for (const pattern of patterns) {
    const found = lines.findIndex((line, i) => i >= at && pattern.test(line));
    assert.ok(found >= 0, `no line ${pattern} after line ${at} in:\n${lines.join("\n")}`);
    at = found + 1;
  }
}

function assertNothingSecret(lines) {
  const text = lines.join("\n");
  assert.ok(!text.includes(FAKE_KEY), "the key is in the log");
  assert.ok(!text.includes("sk-test"), "a part of the key is in the log");
  for (const word of WORDS)
    assert.ok(!text.toLowerCase().includes(word), `the dictated word "${word}" is in the log`);
  assert.ok(!text.includes("wombat"), "the clipboard's content is in the log");
}

// A file manager stand-in that writes down the folders it is asked to show.
function registerStandInFileManager() {
  rmSync(openedFolders, { force: true });
  const handler = join(dataHome, "stand-in-files.sh");
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedFolders}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(join(dataHome, "applications"), { recursive: true });
  writeFileSync(
    join(dataHome, "applications", "stand-in-files.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in files\nNoDisplay=true\nExec=${handler} %u\nMimeType=inode/directory;\n`,
  );
  mkdirSync(configHome, { recursive: true });
  const list = join(configHome, "mimeapps.list");
  const others = existsSync(list)
    ? readFileSync(list, "utf8")
        .split("\n")
        .filter(
          (line) =>
            line && line !== "[Default Applications]" && !line.startsWith("inode/directory="),
        )
    : [];
  writeFileSync(
    list,
    ["[Default Applications]", "inode/directory=stand-in-files.desktop", ...others, ""].join("\n"),
  );
}

async function dictate(title) {
  const field = await startTextField(title);
  await setClipboard(PREVIOUS_CLIPBOARD);
  try {
    await key("ctrl+space");
    await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
    await speak(SENTENCE);
    await key("ctrl+space");
    await waitForIdle(app);
    await sleep(1500); // the paste and the clipboard restore
    return await field.text();
  } finally {
    field.close();
  }
}

before(async () => {
  registerStandInFileManager();
  logStart = logSize();
  provider = new ProviderServer();
  provider.transcript = SENTENCE;
  provider.polishPieces = ["Quokkas juggle ", "marmalade beneath zeppelins."];
  provider.pieceDelayMs = 100;
  await provider.listen(11434, "127.0.0.1");
  app = await App.start();
  await configureLocalProvider(app, { polishEnabled: true });
});

after(async () => {
  await app?.stop();
  await provider?.close();
});

test("the log file is in the XDG state folder and starts with the version, session and backends", async () => {
  const lines = await waitForLog(logStart, /Desktop.*: windows: X11/, "the chosen backends");
  assertInOrder(lines, [
    /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z INFO Sonorix \d+\.\d+\.\d+ starts \(process \d+\), driven by automation; log file .*sonorix\.log$/,
    /INFO Session: X11, .*X display/,
    /INFO Desktop.*: windows: X11; hotkeys: X11 key grabs; clipboard: X11 selection; paste: XTest; overlay: keep-above$/,
  ]);
  for (const line of lines)
    assert.match(line, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (INFO|WARN|ERROR) /);
});

test("one dictation leaves each step with its time and the paste target; never the key or a word", async () => {
  const from = logSize();
  assert.equal(await dictate("Log Target"), "Quokkas juggle marmalade beneath zeppelins.");
  const lines = await waitForLog(from, /Paste: done after \d+ ms/, "the end of the paste");
  assertInOrder(lines, [
    /INFO Recording: started from ".+" at \d+ Hz, \d channels?$/,
    /INFO Recording: stopped after [1-9]\d*\.\d\d s of audio$/,
    /INFO Transcription: \d+\.\d\d s of audio \(\d+ Hz, WAV of \d+ bytes\) to custom, model whisper-1$/,
    /INFO HTTP POST http:\/\/localhost:11434\/v1\/audio\/transcriptions: 200 after \d+ ms$/,
    /INFO Transcription: 42 characters after \d+ ms$/,
    /INFO Polish: 42 characters to custom, model .+$/,
    /INFO HTTP POST http:\/\/localhost:11434\/v1\/chat\/completions: 200 after \d+ ms$/,
    /INFO Polish: 43 characters after \d+ ms$/,
    /INFO Paste: 43 characters into zenity \(Zenity\), paste setting \S+$/,
    /INFO Paste: the clipboard holds \d+ formats, \d+ bytes; they come back after the paste$/,
    /INFO Paste: sent Control\+V to the focused program$/,
    /INFO Paste: the target fetched the text \d+ ms after it went on the clipboard$/,
    /INFO Paste: the previous clipboard is back, \d+ ms after the text went on it$/,
    /INFO Paste: done after \d+ ms$/,
  ]);
  assertNothingSecret(logSince(logStart));

  // Standard error has the same lines.
  const stderr = app.stderr();
  for (const line of lines) assert.ok(stderr.includes(line), `standard error lacks: ${line}`);
});

test("a refused connection, a rejected key and an empty polish are in the log with their cause", async () => {
  // Nothing listens: the connection is refused.
  await provider.close();
  let from = logSize();
  try {
    await dictate("Refused Target");
  } finally {
    await provider.listen(11434, "127.0.0.1");
  }
  let lines = await waitForLog(from, /ERROR process_audio failed/, "the refused upload");
  assertInOrder(lines, [
    /WARN HTTP POST http:\/\/localhost:11434\/v1\/audio\/transcriptions: no reply after \d+ ms: network error: .*(Couldn't connect|Connection refused)/i,
    /ERROR process_audio failed after \d+ ms: Request failed: network error: .*(Couldn't connect|Connection refused)/i,
  ]);

  // The server refuses the key and repeats it in its answer.
  provider.mode = "reject-key";
  from = logSize();
  try {
    await dictate("Rejected Target");
  } finally {
    provider.mode = "ok";
  }
  lines = await waitForLog(from, /ERROR process_audio failed/, "the rejected key");
  assertInOrder(lines, [
    /WARN HTTP POST http:\/\/localhost:11434\/v1\/audio\/transcriptions: 401 after \d+ ms$/,
    /ERROR process_audio failed after \d+ ms: API Error: .*Invalid API Key: \[hidden\]/,
  ]);

  // The polish stream ends without a word.
  provider.polishPieces = [];
  from = logSize();
  try {
    await dictate("Empty Polish Target");
  } finally {
    provider.polishPieces = ["Quokkas juggle ", "marmalade beneath zeppelins."];
  }
  lines = await waitForLog(from, /Paste: done/, "the delivery after the empty polish");
  assertInOrder(lines, [
    /INFO HTTP POST http:\/\/localhost:11434\/v1\/chat\/completions: 200 after \d+ ms$/,
    /WARN Polish: the reply had no text after \d+ ms$/,
    /INFO Paste: \d+ characters into zenity/,
  ]);

  assertNothingSecret(logSince(logStart));
});

test("the advanced tab's button shows the log folder in the file manager", async () => {
  await configure(app, {});
  await app.invoke("plugin:event|emit", { event: "open-settings", payload: null });
  await app.waitFor('return !!document.querySelector("[data-testid=settings-window]")');
  await (await app.driver.findElement(By.css('[role=tab][aria-label="Advanced"]'))).click();
  await sleep(400); // the tab fades in
  const button = await app.driver.findElement(
    By.xpath('//button[normalize-space(.)="Open Log Folder"]'),
  );
  // The tab scrolls: the programs' paste keys come before the bottom row.
  await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", button);
  await sleep(200);
  await app.driver.actions().move({ origin: button }).perform();
  await app.waitFor('return !!document.querySelector("[role=tooltip]")', 2000);
  await app.screenshot("settings-advanced-log-folder");
  await button.click();
  for (let i = 0; i < 100 && !existsSync(openedFolders); i++) await sleep(50);
  // GIO hands a local folder over as its path or as its file URI.
  const opened = readFileSync(openedFolders, "utf8")
    .trim()
    .replace(/^file:\/\//, "");
  assert.equal(opened, logFolder);
  assert.equal((await app.driver.findElements(By.css("[role=alert]"))).length, 0);
});
