// The whisper models on this computer through the real application's commands: a catalogue
// given by the test build on a local server, a download that resumes a dropped connection and
// is checked, a checksum that does not match, a cancelled download that keeps its part, a model
// file the user adds, deleting, and quitting while a download runs. The app runs under a
// wrapper that writes how it ended.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { App } from "./support/app.mjs";
import { ModelDownloadServer } from "./support/model_download_server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const generator = join(here, "..", "support", "make_test_whisper_model.py");
const modelsFolder = join(process.env.XDG_DATA_HOME, "com.sonorix.app", "models");
const scratch = join(process.env.XDG_DATA_HOME, "local-models-test");
const statusFile = join(scratch, "exit-status");
const wrapper = join(scratch, "sonorix-noting-its-end");

let app;
let server;
let model; // a small valid whisper model, served for every catalogue entry

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

function entry(id, { sum = sha1(model) } = {}) {
  const file = `ggml-${id}.bin`;
  return {
    id,
    file,
    name: `Test ${id}`,
    url: `${server.base}/resolve/main/${file}`,
    sizeBytes: model.length,
    sha1: sum,
    multilingual: !id.endsWith(".en"),
  };
}

async function list() {
  const reply = await app.invoke("list_local_models");
  assert.ok(reply.ok, JSON.stringify(reply));
  return reply.ok;
}

// The download's events from the first after `since` to its end.
async function downloadEnds(id, since = 0) {
  await app.waitFor(
    `return (window.__received["local-model-download"] || []).slice(${since}).some(
       (e) => e.id === ${JSON.stringify(id)} && ["done", "failed", "cancelled"].includes(e.state))`,
    30000,
  );
  return (await app.received("local-model-download")).slice(since).filter((e) => e.id === id);
}

before(async () => {
  rmSync(modelsFolder, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
  mkdirSync(scratch, { recursive: true });
  execFileSync("python3", [generator, "--english", join(scratch, "model.bin")]);
  model = readFileSync(join(scratch, "model.bin"));
  const files = {};
  for (const id of ["tiny.en", "base.en", "small.en"])
    files[`/resolve/main/ggml-${id}.bin`] = model;
  server = new ModelDownloadServer(files);
  await server.listen();
  const catalogue = join(scratch, "catalogue.json");
  writeFileSync(
    catalogue,
    JSON.stringify([
      entry("tiny.en"),
      entry("base.en", { sum: "0".repeat(40) }),
      entry("small.en"),
    ]),
  );
  process.env.SONORIX_TEST_MODEL_CATALOGUE = catalogue;
  writeFileSync(
    wrapper,
    `#!/bin/sh\n'${process.env.SONORIX_BINARY}' "$@"\necho $? > '${statusFile}'\n`,
  );
  chmodSync(wrapper, 0o755);
  app = await App.start({ program: wrapper });
  await app.listen("local-model-download");
});

after(async () => {
  await app?.stop();
  delete process.env.SONORIX_TEST_MODEL_CATALOGUE;
  await server?.close();
});

test("the test build's catalogue is listed with what the folder holds", async () => {
  const listed = await list();
  assert.equal(listed.folder, modelsFolder);
  assert.deepEqual(
    listed.models.map((m) => [
      m.id,
      m.file,
      m.sizeBytes,
      m.installed,
      m.partialBytes,
      m.downloading,
    ]),
    [
      ["tiny.en", "ggml-tiny.en.bin", model.length, false, 0, false],
      ["base.en", "ggml-base.en.bin", model.length, false, 0, false],
      ["small.en", "ggml-small.en.bin", model.length, false, 0, false],
    ],
  );
  for (const m of listed.models) assert.ok(m.secondsPerDictation > 0, JSON.stringify(m));
  assert.deepEqual(listed.otherFiles, []);
  assert.equal(listed.diskUsedBytes, 0);
  assert.ok(listed.freeBytes > 0);
});

test("a download resumes a dropped connection, is checked and takes its name", async () => {
  const path = "/resolve/main/ggml-tiny.en.bin";
  server.dropOnce.add(path);
  const since = (await app.received("local-model-download")).length;
  assert.deepEqual(await app.invoke("download_local_model", { id: "tiny.en" }), { ok: null });
  const events = await downloadEnds("tiny.en", since);
  const end = events.at(-1);
  assert.equal(end.state, "done", JSON.stringify(end));
  assert.deepEqual(Object.keys(end).sort(), [
    "bytesPerSecond",
    "error",
    "id",
    "receivedBytes",
    "secondsLeft",
    "state",
    "totalBytes",
  ]);
  assert.equal(end.receivedBytes, model.length);
  assert.equal(end.totalBytes, model.length);
  assert.equal(end.error, null);
  assert.deepEqual([...new Set(events.map((e) => e.state))], ["downloading", "verifying", "done"]);
  const asked = server.ranges.filter((r) => r.path === path).map((r) => r.range);
  assert.equal(asked[0], null);
  assert.match(asked[1], /^bytes=\d+-$/);
  assert.ok(Number(/\d+/.exec(asked[1])[0]) > 0);
  assert.ok(readFileSync(join(modelsFolder, "ggml-tiny.en.bin")).equals(model));
  assert.equal(existsSync(join(modelsFolder, "ggml-tiny.en.bin.part")), false);
  const listed = await list();
  assert.equal(listed.models[0].installed, true);
  assert.equal(listed.diskUsedBytes, model.length);
});

test("a file that does not match its checksum is deleted and the page is told so", async () => {
  const since = (await app.received("local-model-download")).length;
  assert.deepEqual(await app.invoke("download_local_model", { id: "base.en" }), { ok: null });
  const end = (await downloadEnds("base.en", since)).at(-1);
  assert.equal(end.state, "failed");
  assert.match(end.error, /did not match the model's published checksum, so it was deleted/);
  assert.equal(existsSync(join(modelsFolder, "ggml-base.en.bin")), false);
  assert.equal(existsSync(join(modelsFolder, "ggml-base.en.bin.part")), false);
});

test("a cancelled download keeps what arrived, and the next one resumes from there", async () => {
  const path = "/resolve/main/ggml-small.en.bin";
  server.holdAfter.set(path, 1_000_000);
  let since = (await app.received("local-model-download")).length;
  assert.deepEqual(await app.invoke("download_local_model", { id: "small.en" }), { ok: null });
  await app.waitFor(
    `return (window.__received["local-model-download"] || []).slice(${since}).some(
       (e) => e.id === "small.en" && e.receivedBytes === 1000000)`,
    15000,
  );
  assert.equal((await list()).models[2].downloading, true);
  assert.deepEqual(await app.invoke("cancel_local_model_download", { id: "small.en" }), {
    ok: null,
  });
  assert.equal((await downloadEnds("small.en", since)).at(-1).state, "cancelled");
  server.release();
  assert.equal(statSync(join(modelsFolder, "ggml-small.en.bin.part")).size, 1_000_000);
  const listed = await list();
  assert.equal(listed.models[2].partialBytes, 1_000_000);
  assert.equal(listed.models[2].downloading, false);

  server.holdAfter.delete(path);
  since = (await app.received("local-model-download")).length;
  assert.deepEqual(await app.invoke("download_local_model", { id: "small.en" }), { ok: null });
  assert.equal((await downloadEnds("small.en", since)).at(-1).state, "done");
  assert.equal(server.ranges.filter((r) => r.path === path).at(-1).range, "bytes=1000000-");
  assert.ok(readFileSync(join(modelsFolder, "ggml-small.en.bin")).equals(model));
});

test("a model file the user has is checked and copied in; a bad one is refused", async () => {
  const own = join(scratch, "my-multilingual.bin");
  execFileSync("python3", [generator, "--n-state", "64", "--n-head", "2", own]);
  assert.deepEqual(await app.invoke("add_local_model_file", { path: own }), {
    ok: { file: "my-multilingual.bin" },
  });
  assert.deepEqual((await list()).otherFiles, [
    {
      file: "my-multilingual.bin",
      sizeBytes: statSync(own).size,
      multilingual: true,
      secondsPerDictation: null,
    },
  ]);

  const cut = join(scratch, "cut.bin");
  writeFileSync(cut, model.subarray(0, 200));
  const refused = await app.invoke("add_local_model_file", { path: cut });
  assert.ok(refused.err, JSON.stringify(refused));
  assert.match(refused.err, /model file/);
  assert.equal(existsSync(join(modelsFolder, "cut.bin")), false);
});

test("a model is deleted by its bare file name only", async () => {
  assert.deepEqual(await app.invoke("delete_local_model", { file: "ggml-tiny.en.bin" }), {
    ok: null,
  });
  assert.equal((await list()).models[0].installed, false);
  assert.equal(existsSync(join(modelsFolder, "ggml-tiny.en.bin")), false);
  for (const file of ["../settings.json", "..", ""]) {
    const refused = await app.invoke("delete_local_model", { file });
    assert.match(refused.err ?? "", /is not the name of a model file/, file);
  }
  assert.ok(existsSync(join(process.env.XDG_DATA_HOME, "com.sonorix.app")));
});

test("quitting while a download runs ends the app at once and keeps the part", async () => {
  const path = "/resolve/main/ggml-tiny.en.bin";
  server.holdAfter.set(path, 500_000);
  const since = (await app.received("local-model-download")).length;
  assert.deepEqual(await app.invoke("download_local_model", { id: "tiny.en" }), { ok: null });
  await app.waitFor(
    `return (window.__received["local-model-download"] || []).slice(${since}).some(
       (e) => e.id === "tiny.en" && e.receivedBytes === 500000)`,
    15000,
  );
  const quit = await new Promise((resolve) =>
    execFile(process.env.SONORIX_BINARY, ["--quit"], { timeout: 15000 }, (error, _out, stderr) =>
      resolve({ code: error ? (error.code ?? -1) : 0, stderr }),
    ),
  );
  assert.equal(quit.code, 0, quit.stderr);
  const deadline = Date.now() + 15000;
  while (!existsSync(statusFile) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 50));
  assert.equal(readFileSync(statusFile, "utf8").trim(), "0");
  await app.stop().catch(() => {});
  app = undefined;
  server.release();
  assert.equal(statSync(join(modelsFolder, "ggml-tiny.en.bin.part")).size, 500_000);
  assert.equal(existsSync(join(modelsFolder, "ggml-tiny.en.bin")), false);
});
