// Faults in the middle of a take, with the real application: the provider drops or stalls the
// upload, the polish stream breaks off, the microphone goes away, PulseAudio restarts, the
// target window closes before the paste, the disk fills up. Each ends with the overlay usable
// again and nothing lost that was captured.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { App } from "./support/app.mjs";
import { ProviderServer } from "./support/provider_server.mjs";
import {
  key,
  listenToSpeakers,
  sleep,
  speak,
  startTextField,
  storedKey,
} from "./support/desktop.mjs";
import {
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

// One whole dictation that must land in a fresh text field: the overlay works again.
async function dictationStillWorks(title) {
  const field = await startTextField(title);
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(await field.text(), "kept words");
  } finally {
    field.close();
  }
}

test("the provider closes the connection mid-upload: Retry sends the same take", async () => {
  const field = await startTextField("Dropped Upload");
  try {
    provider.fault = "drop-upload";
    const uploads = provider.uploads.length;
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Retry"), "Retry", 20000);
    await sleep(400);
    await app.screenshot("fault-dropped-upload");
    assert.equal(provider.droppedUploads, 1);
    await clickButton(app, "Retry");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(provider.uploads.length, uploads + 1, "the take was sent again, once");
    assert.ok(provider.uploads.at(-1).wav.seconds > 0.5, "with the speech of the first take");
    assert.equal(await field.text(), "kept words");
  } finally {
    provider.fault = null;
    field.close();
  }
});

test("the polish stream stops halfway: the transcript is delivered unpolished", async () => {
  await configure(app, { polishEnabled: true });
  const field = await startTextField("Cut Polish");
  try {
    provider.fault = "cut-polish";
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    await waitForOverlay(app, (text) => text.includes("Polish Failed"), '"Polish Failed"', 20000);
    await sleep(400);
    await app.screenshot("fault-polish-cut");
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(await field.text(), "kept words");
    const [latest] = await storedHistory(app);
    assert.equal(latest.text, "kept words");
    assert.equal(latest.wasPolished, false);
  } finally {
    provider.fault = null;
    field.close();
    await configure(app, { polishEnabled: false });
  }
});

test("the target window closes between stop and paste: the text stays on hand", async () => {
  const field = await startTextField("Vanishing Target");
  provider.transcriptionDelayMs = 2000;
  try {
    await startTake(app);
    await speak("kept words");
    await stopTake(app);
    field.close(); // gone while the take is transcribed
    await waitForOverlay(app, (text) => text.includes("kept words"), "the transcript", 20000);
    await waitForIdle(app);
    const [latest] = await storedHistory(app);
    assert.equal(latest.text, "kept words", "recorded in the history");
    await app.screenshot("fault-target-closed");
  } finally {
    provider.transcriptionDelayMs = 0;
    field.close();
  }
  await dictationStillWorks("After Vanishing Target");
});

test("the microphone is unplugged mid-recording: what was captured is transcribed", async () => {
  const { stdout } = await run("pactl", ["list", "short", "modules"]);
  const line = stdout.split("\n").find((l) => l.includes("source_name=mic_mono44"));
  assert.ok(line, "the virtual microphone's module");
  const [id, name, ...rest] = line.split("\t");
  const field = await startTextField("Unplugged Mic");
  const uploads = provider.uploads.length;
  try {
    await startTake(app);
    await speak("kept words");
    await run("pactl", ["unload-module", id]);
    await sleep(500);
    await stopTake(app);
    await waitForIdle(app);
    await sleep(1200);
    assert.equal(provider.uploads.length, uploads + 1);
    assert.ok(provider.uploads.at(-1).wav.seconds > 0.5, "the speech before the unplug");
    assert.equal(await field.text(), "kept words");
  } finally {
    field.close();
    await run("pactl", ["load-module", name, rest.join("\t").trim()].filter(Boolean)).catch(
      () => {},
    );
    await run("pactl", ["set-default-source", "mic_mono44"]).catch(() => {});
  }
  await dictationStillWorks("After Unplug");
});

test("the disk is full when the settings are saved: the previous file is intact", async (t) => {
  const dataDir = join(process.env.XDG_DATA_HOME, "com.sonorix.app");
  const file = join(dataDir, "settings.json");
  const before = readFileSync(file, "utf8");
  // A tiny file system over the data folder, filled up.
  const saved = readFileSync(file);
  const mounted = await run("mount", ["-t", "tmpfs", "-o", "size=64k", "tmpfs", dataDir]).then(
    () => true,
    (error) => {
      t.skip(`no tmpfs can be mounted here (${error.message.split("\n")[0]})`);
      return false;
    },
  );
  if (!mounted) return;
  try {
    writeFileSync(file, saved);
    await run("bash", ["-c", `cat /dev/zero > "${dataDir}/filler" 2>/dev/null; true`]);
    const big = "x".repeat(100_000);
    assert.deepEqual(
      await app.invoke("plugin:store|set", { path: "settings.json", key: "note", value: big }),
      { ok: null },
    );
    const reply = await app.invoke("plugin:store|save", { path: "settings.json" });
    assert.ok(reply.err, "the save reports the failure");
    assert.equal(readFileSync(file, "utf8"), before, "the previous file is intact");
    assert.deepEqual(
      await app.invoke("plugin:store|delete", { path: "settings.json", key: "note" }),
      { ok: true },
    );
  } finally {
    await run("umount", [dataDir]);
  }
  assert.equal(readFileSync(file, "utf8"), before);
  mkdirSync(dataDir, { recursive: true });
  await dictationStillWorks("After Full Disk");
});

test(
  "the provider stops answering: the low-speed timeout fires and Retry sends the take",
  {
    timeout: 120_000,
  },
  async () => {
    const field = await startTextField("Silent Provider");
    try {
      provider.fault = "silent-upload";
      await startTake(app);
      await speak("kept words");
      await stopTake(app);
      // The transfer is given up after 60 s without a byte.
      await waitForOverlay(app, (text) => text.includes("Retry"), "Retry", 90_000);
      assert.equal(provider.silentUploads, 1);
      await clickButton(app, "Retry");
      await waitForIdle(app);
      await sleep(1200);
      assert.equal(await field.text(), "kept words");
    } finally {
      provider.fault = null;
      field.close();
    }
  },
);

// Only the page's load reads the keys, so that is when a locked keyring meets a dictation. The
// keyring hides its items while locked: the keys read as missing, a new key cannot be stored,
// and nothing answers late. Unlocked again (here by a restart of the keyring with its password,
// as at log-in), the stored key is the one from before and the next dictation works.
test(
  "the keyring is locked when a key is needed: nothing hangs or is lost",
  { timeout: 90_000 },
  async () => {
    await secretService("Lock", "array:objpath:/org/freedesktop/secrets/aliases/default");
    try {
      assert.equal(await keyringLocked(), true);
      await configure(app, {}); // the page loads again and reads its keys
      assert.deepEqual(await app.invoke("get_provider_api_key", { name: "custom" }), {
        ok: null,
      });
      assert.deepEqual(
        await app.invoke("set_provider_api_key", { name: "custom", key: "sk-test-FAKE-1111" }),
        { err: "Cannot create an item in a locked collection" },
      );
      await key("ctrl+space");
      await waitForOverlay(app, (text) => text.includes("API key required"), "the missing key");
      await sleep(400);
      await app.screenshot("fault-keyring-locked");
    } finally {
      await restartKeyringUnlocked();
    }
    assert.equal(await storedKey("custom"), FAKE_KEY, "the stored key is kept");
    await configure(app, {});
    await dictationStillWorks("After Unlock");
  },
);

// The restart comes while the overlay is idle, as it mostly will: a key press while the server
// is gone says so (and plays no cue, blocking nothing), and the next dictation records from the
// new server with its start sound heard on the new server's speakers: the core has uploaded the
// cues to it.
test("PulseAudio is killed and restarted between two dictations", { timeout: 90_000 }, async () => {
  await dictationStillWorks("Before Restart");
  await sleep(3500); // idle
  await run("pactl", ["exit"]);
  await sleep(500);
  await key("ctrl+space");
  await waitForOverlay(app, (text) => text.includes("Microphone unavailable"), "the error");
  await sleep(400);
  await app.screenshot("fault-sound-server-gone");
  restartPulseAudio();
  await waitForDefaultMicrophone();
  const speakers = listenToSpeakers();
  try {
    const before = Date.now();
    await dictationStillWorks("After Restart");
    assert.ok(
      speakers.onsets.some((onset) => onset > before),
      "the start sound plays on the new server",
    );
  } finally {
    speakers.stop();
  }
});

// The server answers as soon as its socket is up; the microphones come a moment later.
async function waitForDefaultMicrophone() {
  for (let i = 0; i < 100; i++) {
    const { stdout } = await run("pactl", ["get-default-source"]).catch(() => ({ stdout: "" }));
    if (stdout.trim() === "mic_mono44") return;
    await sleep(100);
  }
  assert.fail("the restarted server has no default microphone");
}

// The new server lives as long as the session's bus: it ends with the headless desktop.
function restartPulseAudio() {
  const script = new URL("../support/mics.pa", import.meta.url).pathname;
  const child = spawn(
    "bash",
    [
      "-c",
      `env -u DISPLAY pulseaudio -n -F "$0" --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
         --log-target=stderr 2>>"$SONORIX_SESSION_DIR/logs/pulse-restarted.log" & server=$!
       while kill -0 $server 2>/dev/null && dbus-send --session --print-reply \
         --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; do sleep 2; done
       kill $server 2>/dev/null`,
      script,
    ],
    { detached: true, stdio: "ignore" },
  );
  child.unref();
}

function secretService(method, ...args) {
  return run("dbus-send", [
    "--session",
    "--print-reply",
    "--dest=org.freedesktop.secrets",
    "/org/freedesktop/secrets",
    `org.freedesktop.Secret.Service.${method}`,
    ...args,
  ]);
}

async function keyringLocked() {
  const { stdout } = await run("dbus-send", [
    "--session",
    "--print-reply",
    "--dest=org.freedesktop.secrets",
    "/org/freedesktop/secrets/aliases/default",
    "org.freedesktop.DBus.Properties.Get",
    "string:org.freedesktop.Secret.Collection",
    "string:Locked",
  ]);
  return stdout.includes("boolean true");
}

function bus(method, ...args) {
  return run("dbus-send", [
    "--session",
    "--print-reply",
    "--dest=org.freedesktop.DBus",
    "/",
    `org.freedesktop.DBus.${method}`,
    ...args,
  ]);
}

const ownsSecrets = () =>
  bus("NameHasOwner", "string:org.freedesktop.secrets").then(({ stdout }) =>
    stdout.includes("boolean true"),
  );

// Stops the session's keyring daemon and starts it again with the session's password, which
// unlocks its keyring; the new daemon, like the new sound server, ends with the session's bus.
async function restartKeyringUnlocked() {
  const { stdout } = await bus("GetConnectionUnixProcessID", "string:org.freedesktop.secrets");
  process.kill(Number(stdout.match(/uint32 (\d+)/)[1]));
  for (let i = 0; i < 100 && (await ownsSecrets()); i++) await sleep(50);
  const child = spawn(
    "bash",
    [
      "-c",
      `printf '%s' sonorix-test-keyring | env -u DISPLAY gnome-keyring-daemon --foreground \
         --unlock --components=secrets >/dev/null 2>&1 & daemon=$!
       while kill -0 $daemon 2>/dev/null && dbus-send --session --print-reply \
         --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; do sleep 2; done
       kill $daemon 2>/dev/null`,
    ],
    { detached: true, stdio: "ignore" },
  );
  child.unref();
  for (let i = 0; i < 100; i++) {
    if ((await ownsSecrets()) && !(await keyringLocked().catch(() => true))) return;
    await sleep(100);
  }
  assert.fail("the keyring did not come back unlocked");
}
