// On sway: the compositor's list of windows tells which program has the focus, so a native
// terminal gets Control+Shift+V, xterm under XWayland Shift+Insert with the primary selection;
// and the clipboard's other formats come back through data-control.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App } from "../support/app.mjs";
import { configureLocalProvider, waitForIdle, waitForOverlay } from "../support/overlay.mjs";
import { ProviderServer } from "../support/provider_server.mjs";
import { sleep, speak } from "../support/desktop.mjs";
import { clipboard, focusedApp, keys, setClipboard, startTextField } from "./wayland_desktop.mjs";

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

const DICTATED = "hello, world.";

async function dictate() {
  await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
  await waitForOverlay(app, (text) => text.includes("Recording..."), '"Recording..."');
  await speak("hello world");
  await keys("-M", "ctrl", "-k", "space", "-m", "ctrl");
  await waitForIdle(app);
  await sleep(1200); // the paste and the clipboard's return
}

/**
 * A terminal running `cat` that sway has focused; `text()` yields what `cat` received. `start`
 * runs the terminal with the shell line it is given.
 */
async function startTerminal(start, isFocused) {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-terminal-"));
  const file = join(dir, "received");
  const close = start(`stty -icanon -echo; exec cat > ${file}`);
  for (let i = 0; i < 200 && !(existsSync(file) && (await isFocused())); i++) await sleep(50);
  assert.ok(await isFocused(), "the terminal has the focus");
  await sleep(500);
  return {
    async text() {
      await sleep(500);
      return readFileSync(file, "utf8");
    },
    close,
  };
}

// XWayland windows carry their X11 class in sway's tree, not an app id.
async function focusedClass() {
  const tree = JSON.parse(execFileSync("swaymsg", ["-t", "get_tree"], { encoding: "utf8" }));
  const walk = (node) =>
    node.focused
      ? node
      : [...(node.nodes ?? []), ...(node.floating_nodes ?? [])].map(walk).find(Boolean);
  return walk(tree)?.window_properties?.class ?? null;
}

const terminals = [
  {
    name: "foot, a native Wayland terminal, receives the dictation through Control+Shift+V",
    start(line) {
      const child = spawn("foot", ["sh", "-c", line], { stdio: "ignore" });
      return () => child.kill();
    },
    isFocused: async () => (await focusedApp()) === "foot",
  },
  {
    name: "xterm under XWayland receives the dictation through the primary selection",
    // Only sway's own children know XWayland's display.
    start(line) {
      execFileSync("swaymsg", ["exec", `xterm -e sh -c '${line}'`]);
      return () => execFileSync("swaymsg", ['[class="XTerm"] kill']);
    },
    isFocused: async () => (await focusedClass()) === "XTerm",
  },
];

for (const { name, start, isFocused } of terminals) {
  test(name, async () => {
    const terminal = await startTerminal(start, isFocused);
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

test("an image on the Wayland clipboard comes back with its type and bytes", async () => {
  const png = execFileSync("convert", ["-size", "24x16", "gradient:red-blue", "png:-"]);
  const owner = spawn("wl-copy", ["--type", "image/png"], { stdio: ["pipe", "ignore", "ignore"] });
  owner.stdin.end(png);
  await new Promise((resolve) => owner.on("exit", resolve));
  const field = await startTextField();
  try {
    await dictate();
    assert.equal(await field.waitForText(DICTATED), DICTATED);
    const types = execFileSync("wl-paste", ["--list-types"], { encoding: "utf8" });
    assert.deepEqual(types.trim().split("\n"), ["image/png"]);
    const back = execFileSync("wl-paste", ["--type", "image/png"]);
    assert.ok(back.equals(png), "the image comes back byte for byte");
  } finally {
    field.close();
  }
});
