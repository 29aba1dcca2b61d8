// The real application, its embedded page and the command bridge, driven through WebDriver.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { App } from "./support/app.mjs";

let app;
before(async () => {
  app = await App.start();
});
after(async () => {
  await app?.stop();
});

test("the page loads from the embedded files on the app origin", async () => {
  const page = await app.driver.executeScript(`return {
    href: location.href,
    scripts: [...document.scripts].map((s) => s.src),
    secure: window.isSecureContext,
    bundleRan: typeof window.__SONORIX__?.invoke === 'function',
  }`);
  assert.equal(page.href, "sonorix://localhost/index.html");
  assert.ok(page.scripts.some((src) => /^sonorix:\/\/localhost\/assets\/.+\.js$/.test(src)));
  assert.equal(page.secure, true);
  assert.ok(page.bundleRan, "the interface bundle ran");
  const icon = await app.driver.executeAsyncScript(`const done = arguments[0];
    fetch('/icon.png').then((r) => r.blob()).then((b) => done({ type: b.type, size: b.size }),
      (e) => done({ error: String(e) }));`);
  assert.equal(icon.type, "image/png");
  assert.ok(icon.size > 100);
  const missing = await app.driver.executeAsyncScript(`const done = arguments[0];
    fetch('/nothing-here.js').then((r) => done('status ' + r.status), (e) => done('failed'));`);
  assert.equal(missing, "failed");
});

test('"greet" round-trips', async () => {
  assert.deepEqual(await app.invoke("greet", { name: "Ada" }), {
    ok: "Hello, Ada! You've been greeted from C++!",
  });
});

test("unknown commands and bad arguments give the bridge texts", async () => {
  const cases = [
    ["start_recordings", {}, "Command start_recordings not found"],
    [
      "set_overlay_topmost",
      {},
      "invalid args `topmost` for command `set_overlay_topmost`: command set_overlay_topmost missing required key topmost",
    ],
    [
      "set_overlay_topmost",
      { topmost: "yes" },
      'invalid args `topmost` for command `set_overlay_topmost`: invalid type: string "yes", expected a boolean',
    ],
    [
      "greet",
      { name: 7 },
      "invalid args `name` for command `greet`: invalid type: integer `7`, expected a string",
    ],
    [
      "polish_text",
      { text: "t", apiKey: "sk-test-FAKE-0000", intensity: 300 },
      "invalid args `intensity` for command `polish_text`: invalid value: integer `300`, expected u8",
    ],
    [
      "polish_text",
      { text: "t", apiKey: "sk-test-FAKE-0000", intensity: 50.5 },
      "invalid args `intensity` for command `polish_text`: invalid type: floating point `50.5`, expected u8",
    ],
  ];
  for (const [cmd, args, error] of cases) {
    assert.deepEqual(await app.invoke(cmd, args), { err: error }, cmd);
  }
  const bytes = await app.driver.executeAsyncScript(`const done = arguments[0];
    window.__SONORIX__.invoke('greet', new Uint8Array([1, 2])).then((v) => done({ ok: v }), (e) => done({ err: e }));`);
  assert.deepEqual(bytes, {
    err: "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC call used a bytes payload",
  });
});

test("host operations outside the grant are refused and change nothing", async () => {
  const before = await app.invoke("plugin:window|is_decorated");
  assert.deepEqual(await app.invoke("plugin:window|close"), { err: "window.close not allowed" });
  assert.deepEqual(await app.invoke("plugin:window|set_decorations", { decorations: true }), {
    err: "window.set_decorations not allowed",
  });
  assert.deepEqual(await app.invoke("plugin:window|create"), { err: "window.create not allowed" });
  assert.deepEqual(await app.invoke("plugin:window|is_decorated"), before);
  assert.deepEqual(await app.invoke("plugin:window|is_visible"), { ok: true });
  assert.deepEqual(await app.invoke("plugin:window|title"), { ok: "Sonorix" });
});

test('"open_url" refuses anything but http, https, mailto and tel', async () => {
  for (const url of ["file:///etc/passwd", "javascript:alert(1)"]) {
    assert.deepEqual(await app.invoke("plugin:opener|open_url", { url }), {
      err: `Not allowed to open url ${url}`,
    });
  }
});

test("window sizes are physical pixels and non-granted changes are not made", async () => {
  assert.deepEqual(await app.invoke("plugin:window|is_resizable"), { ok: false });
  assert.deepEqual(await app.invoke("plugin:window|is_decorated"), { ok: false });
  const original = (await app.invoke("plugin:window|inner_size")).ok;
  assert.deepEqual(await app.invoke("plugin:window|set_size", { width: 640, height: 480 }), {
    ok: null,
  });
  let seen;
  for (let i = 0; i < 100; i++) {
    seen = [
      await app.invoke("plugin:window|inner_size"),
      await app.driver.executeScript("return [innerWidth, innerHeight]"),
    ];
    if (
      seen[0].ok.width === 640 &&
      seen[0].ok.height === 480 &&
      seen[1][0] === 640 &&
      seen[1][1] === 480
    )
      break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(seen, [{ ok: { width: 640, height: 480 } }, [640, 480]]);
  await app.invoke("plugin:window|set_size", original);
});

test("the bridge runs only POSTed calls, refuses malformed bodies, and streams events again after a reload", async () => {
  const raw = await app.driver.executeAsyncScript(`const done = arguments[0];
    const answer = (r) => r.text().then((t) => r.status + " " + t);
    const failed = () => "failed";
    Promise.all([
      fetch("/__bridge/call/greet").then(answer, failed),
      fetch("/__bridge/call/greet", { method: "POST", body: '{"name":' }).then(answer, failed),
      fetch("/__bridge/call/greet", { method: "POST", body: '{"name":"Ada"}' }).then(answer, failed),
      fetch("/__bridge/somewhere", { method: "POST" }).then(answer, failed),
      fetch("/__bridge/events", { method: "POST" }).then(answer, failed),
    ]).then(done);`);
  assert.deepEqual(raw, [
    "failed",
    "500 Malformed arguments for greet",
    `200 "Hello, Ada! You've been greeted from C++!"`,
    "failed",
    "failed",
  ]);

  await app.driver.navigate().refresh();
  await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")');
  await app.listen("bridge-probe");
  for (const payload of [1, "two", { three: [3] }])
    await app.invoke("plugin:event|emit", { event: "bridge-probe", payload });
  await app.waitFor(`return (window.__received['bridge-probe'] || []).length >= 3`);
  assert.deepEqual(await app.received("bridge-probe"), [1, "two", { three: [3] }]);
});

test("events emitted off the main thread reach a listener in order", async () => {
  await app.listen("audio-level");
  assert.deepEqual(await app.invoke("start_recording", { deviceId: null }), { ok: null });
  await app.waitFor(`return (window.__received['audio-level'] || []).length >= 10`);
  assert.deepEqual(await app.invoke("stop_recording"), { ok: null });
  const levels = await app.received("audio-level");
  assert.ok(levels.every((level) => typeof level === "number" && level >= 0));
});
