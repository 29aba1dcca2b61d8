// GNOME's consent to Sonorix's keys: the desktop portal of GNOME 43 asks in a dialog at the first
// paste of every start, and the dialog takes the focus from the program the text is for. Once
// the user chose Share, the portal grants the keys a few milliseconds before that program has
// the focus back; the text must still land there, at every start. Cancel keeps the text on the
// clipboard, and the next dictation asks again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { App } from "../support/app.mjs";
import { configureLocalProvider, waitForOverlay } from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import {
  answerConsent,
  clipboard,
  pressHotkey,
  removeCustomShortcuts,
  screenshot,
  setClipboard,
  shortcutsGrabbed,
  startTextField,
  stopApplication,
  until,
  waitForDictationEnd,
  watchBus,
} from "./gnome_desktop.mjs";

const STARTS = 3;

let app;
let provider;

async function freshStart() {
  if (app) await stopApplication(app);
  app = await App.start();
  await configureLocalProvider(app, { keepHistory: true });
}

before(async () => {
  await removeCustomShortcuts();
  provider = new ProviderServer();
  await provider.listen(11434, "127.0.0.1");
  await freshStart();
  // What the audio tab's "Add the Shortcut for Me" calls.
  await shortcutsGrabbed(async () =>
    assert.deepEqual(await app.invoke("add_desktop_shortcut", { binding: "<Control>space" }), {
      ok: null,
    }),
  );
});

after(async () => {
  await app?.stop();
  await provider?.close();
  await removeCustomShortcuts();
});

// Control+Space, speech, Control+Space; resolves when GNOME's dialog has taken the focus.
async function dictateUntilTheDialog(field) {
  await pressHotkey();
  await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
  await speak("hello comma world period");
  const since = field.focus.length;
  await pressHotkey();
  await field.waitForFocus("out", since);
}

async function history() {
  const reply = await app.invoke("plugin:store|get", { path: "settings.json", key: "history" });
  return (reply.ok ?? []).sort((a, b) => b.timestamp - a.timestamp);
}

test("Share at the first paste of each start: the text lands in the field that had the focus, every time", async (t) => {
  const bus = watchBus([
    "type='signal',interface='org.freedesktop.portal.Request',member='Response'",
  ]);
  try {
    await bus.ready;
    for (let start = 1; start <= STARTS; start++) {
      if (start > 1) await freshStart();
      const field = await startTextField();
      try {
        await setClipboard("what was on the clipboard");
        await dictateUntilTheDialog(field);
        const since = bus.messages.length;
        const dialogClosed = field.focus.length;
        await answerConsent("share");
        const grant = await bus.waitFor((m) => m.body.includes('"devices"'), 5000, since);
        const back = await field.waitForFocus("in", dialogClosed);
        assert.equal(await field.waitForText("hello, world."), "hello, world.", `start ${start}`);
        assert.deepEqual(
          field.focus.map((change) => change.state),
          ["in", "out", "in"],
          `start ${start}: the field lost the focus only to the dialog`,
        );
        await waitForDictationEnd(app);
        await until(
          async () => (await clipboard()) === "what was on the clipboard",
          "the clipboard back",
        );
        const after = Math.round(back.at - grant.time);
        t.diagnostic(`start ${start}: the field had the focus back ${after} ms after the grant`);
      } finally {
        field.close();
      }
    }
  } finally {
    bus.stop();
  }
});

test("Cancel in GNOME's dialog: Paste Failed, the text on the clipboard and in the history; the next dictation asks again", async () => {
  await freshStart();
  const field = await startTextField();
  try {
    await setClipboard("what was on the clipboard");
    await dictateUntilTheDialog(field);
    const dialogShown = field.focus.length;
    await answerConsent("cancel");
    await waitForOverlay(app, (text) => text.includes("Paste Failed"), '"Paste Failed"');
    await field.waitForFocus("in", dialogShown);
    await sleep(500); // the notice slides in
    await screenshot("gnome-consent-refused");
    assert.equal(field.text(), "", "nothing was typed");
    assert.equal(await clipboard(), "hello, world.", "the text waits on the clipboard");
    assert.equal((await history())[0]?.text, "hello, world.");

    await waitForDictationEnd(app);
    await dictateUntilTheDialog(field);
    await answerConsent("share");
    assert.equal(await field.waitForText("hello, world."), "hello, world.");
  } finally {
    field.close();
  }
});
