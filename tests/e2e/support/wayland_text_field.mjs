// The native Wayland GTK text field the Wayland suites paste into
// (tests/integration/wayland/wayland_text_target), read from the lines it writes.
import { spawn } from "node:child_process";
import { sleep } from "./desktop.mjs";

// The field's text as the program writes it (g_strescape: C escapes, other bytes in octal).
function unescape(escaped) {
  const bytes = [];
  const named = { n: 10, t: 9, r: 13, b: 8, f: 12, v: 11, '"': 34, "\\": 92 };
  for (let i = 0; i < escaped.length; i++) {
    if (escaped[i] !== "\\") {
      bytes.push(escaped.charCodeAt(i));
    } else if (/[0-7]/.test(escaped[i + 1])) {
      bytes.push(parseInt(escaped.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(named[escaped[i + 1]] ?? escaped.charCodeAt(i + 1));
      i += 1;
    }
  }
  return Buffer.from(bytes).toString("utf8");
}

/**
 * Starts the field. `text()` is what it holds now, `keysSeen` the keys it received and `focus`
 * each change of the keyboard focus since it started, with its time (`{ state: "in" | "out",
 * at: Date.now() }`): desktops that tell other programs nothing about the focus are asked this
 * way. `close()` resolves once the program has ended and its window is gone.
 */
export function spawnTextField(program = process.env.SONORIX_WAYLAND_TEXT_TARGET) {
  const child = spawn(program, ["entry"], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  const keysSeen = [];
  const focus = [];
  let buffer = "";
  child.stdout.on("data", (chunk) => {
    const at = Date.now();
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      if (line.startsWith("text:")) text = unescape(line.slice(5));
      if (line.startsWith("key:")) keysSeen.push(line.split(":")[1]);
      if (line === "focus:in" || line === "focus:out") focus.push({ state: line.slice(6), at });
    }
  });
  return {
    text: () => text,
    keysSeen,
    focus,
    focusStates: () => focus.map((change) => change.state),
    hasFocus: () => focus.at(-1)?.state === "in",
    async waitForText(expected, timeoutMs = 5000) {
      for (let waited = 0; waited < timeoutMs && text !== expected; waited += 50) await sleep(50);
      return text;
    },
    // The first change to `state` after the first `since` changes, with its time.
    async waitForFocus(state, since = focus.length, timeoutMs = 15000) {
      for (let waited = 0; waited < timeoutMs; waited += 20) {
        const change = focus.slice(since).find((c) => c.state === state);
        if (change) return change;
        await sleep(20);
      }
      throw new Error(`the text field never reported focus:${state}`);
    },
    close() {
      if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.kill();
      return ended;
    },
  };
}
