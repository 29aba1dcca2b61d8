// The page's content-security policy in the real application: only the page's own bundled script
// runs, and the page reaches only its own origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { App } from "./support/app.mjs";
import { sleep } from "./support/desktop.mjs";

let app;
let elsewhere; // a server on another origin, which must hear nothing from the page
const heard = [];

before(async () => {
  elsewhere = createServer((request, response) => {
    heard.push(request.url);
    response.writeHead(200, { "access-control-allow-origin": "*" });
    response.end("reached");
  });
  await new Promise((resolve) => elsewhere.listen(0, "127.0.0.1", resolve));
  app = await App.start();
});

after(async () => {
  await app?.stop();
  await new Promise((resolve) => elsewhere?.close(resolve));
});

test("every response of the app's scheme carries the policy and nosniff", async () => {
  const headers = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    Promise.all(["/index.html", "/icon.png"].map((path) => fetch(path))).then((replies) =>
      done(replies.map((r) => [r.headers.get("content-security-policy"),
                               r.headers.get("x-content-type-options")])));`);
  for (const [policy, nosniff] of headers) {
    assert.match(policy, /default-src 'self'/);
    assert.match(policy, /script-src 'self';/);
    assert.match(policy, /connect-src 'self';/);
    assert.match(
      policy,
      /object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'/,
    );
    assert.doesNotMatch(policy, /unsafe-inline|unsafe-eval/);
    assert.equal(nosniff, "nosniff");
  }
});

test("an injected inline script does not run and is reported; eval is refused", async () => {
  const outcome = await app.driver.executeAsyncScript(`
    const done = arguments[0];
    const reported = new Promise((resolve) =>
      document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true }));
    const script = document.createElement("script");
    script.textContent = "window.__injectedRan = true";
    document.head.appendChild(script);
    let evaluated = "ran";
    try { window.eval("1"); } catch (error) { evaluated = error.name; }
    reported.then((directive) => done({ ran: window.__injectedRan === true, directive, evaluated }));`);
  assert.equal(outcome.ran, false);
  assert.match(outcome.directive, /^script-src/);
  assert.equal(outcome.evaluated, "EvalError");
});

test("a fetch to another origin is refused before it leaves", async () => {
  const { port } = elsewhere.address();
  const outcome = await app.driver.executeAsyncScript(
    `const done = arguments[1];
     fetch("http://127.0.0.1:" + arguments[0] + "/leak").then(() => done("sent"), (e) => done(e.name));`,
    port,
  );
  assert.equal(outcome, "TypeError");
  await sleep(200);
  assert.deepEqual(heard, []);
  // What this suite provoked on purpose is not a fault of the page.
  const violations = await app.policyViolations();
  assert.ok(
    violations.some((v) => v.startsWith("connect-src")),
    violations.join("; "),
  );
  await app.driver.executeScript("window.__SONORIX_POLICY_VIOLATIONS__.length = 0;");
});
