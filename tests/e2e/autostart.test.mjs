// The settings' start-at-login switch in the real application: the entry it writes starts the
// running executable, shows the menu entry's name, comment and icon, passes the desktop-file
// validator, and switching it off removes that entry and nothing else.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { App } from "./support/app.mjs";

const run = promisify(execFile);
const autostartFolder = join(process.env.XDG_CONFIG_HOME, "autostart");
const entry = join(autostartFolder, "Sonorix.desktop");
const neighbour = join(autostartFolder, "other-program.desktop");
// The menu entry that the build configured beside the executable (build/data/).
const menuEntry = join(
  dirname(process.env.SONORIX_BINARY ?? "."),
  "..",
  "data",
  "com.sonorix.app.desktop",
);
let app;

function keys(file) {
  const values = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const at = line.indexOf("=");
    if (at > 0 && !line.startsWith("#")) values[line.slice(0, at)] = line.slice(at + 1);
  }
  return values;
}

before(async () => {
  mkdirSync(autostartFolder, { recursive: true });
  writeFileSync(neighbour, "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
  app = await App.start();
});

after(async () => {
  await app?.stop();
  rmSync(neighbour, { force: true }); // the suites after this one share the desktop session
});

test("start at login: the entry starts this executable and is removed alone", async () => {
  assert.deepEqual(await app.invoke("plugin:autostart|is_enabled"), { ok: false });
  assert.deepEqual(await app.invoke("plugin:autostart|enable"), { ok: null });
  assert.deepEqual(await app.invoke("plugin:autostart|is_enabled"), { ok: true });

  const written = keys(entry);
  assert.equal(written.Exec, `"${realpathSync(process.env.SONORIX_BINARY)}"`);
  assert.equal(written.Type, "Application");
  const menu = keys(menuEntry);
  for (const key of ["Name", "Comment", "Icon"]) {
    assert.ok(written[key], `the entry has a ${key}`);
    assert.equal(written[key], menu[key], `${key} as in the menu entry`);
  }
  const { stdout, stderr } = await run("desktop-file-validate", [entry]);
  assert.equal(stdout + stderr, "", "desktop-file-validate has nothing to say");

  assert.deepEqual(await app.invoke("plugin:autostart|disable"), { ok: null });
  assert.equal(existsSync(entry), false, "the entry is gone");
  assert.equal(existsSync(neighbour), true, "another program's entry stays");
  assert.deepEqual(await app.invoke("plugin:autostart|is_enabled"), { ok: false });
});
