// The web view's process in the real application: it carries Sonorix's extension, which hands
// the heap's free pages back to the system.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { App } from "./support/app.mjs";
import { descendants } from "./support/desktop.mjs";

let app;

before(async () => {
  app = await App.start();
});

after(async () => {
  await app?.stop();
});

test("the web process loads the extension that returns free memory", () => {
  const web = descendants(app.driverProcess.pid).find((p) => p.comm === "WebKitWebProces");
  assert.ok(web, "a web process runs under the application");
  assert.match(readFileSync(`/proc/${web.pid}/maps`, "utf8"), /libsonorix-web-extension\.so/);
});
