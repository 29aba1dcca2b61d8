// The web view's process in the real application: it carries Sonorix's extension, which hands
// the heap's free pages back to the system.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { App } from "./support/app.mjs";

let app;

before(async () => {
  app = await App.start();
});

after(async () => {
  await app?.stop();
});

/** The pids of the processes below `parent`, whose command is `comm`. */
function below(parent, comm) {
  const rows = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/));
  const found = [];
  const walk = (pid) => {
    for (const [child, ppid, name] of rows)
      if (Number(ppid) === pid) {
        if (name === comm) found.push(Number(child));
        walk(Number(child));
      }
  };
  walk(parent);
  return found;
}

test("the web process loads the extension that returns free memory", () => {
  const [web] = below(app.driverProcess.pid, "WebKitWebProces");
  assert.ok(web, "a web process runs under the application");
  assert.match(readFileSync(`/proc/${web}/maps`, "utf8"), /libsonorix-web-extension\.so/);
});
