// Programs that no one here wrote, as the targets of a paste: terminals running `cat`, a
// Chromium text area, Emacs, and programs that own the clipboard with several formats.
import { spawn, execFile, execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import { sleep } from "./desktop.mjs";

const run = promisify(execFile);
const here = fileURLToPath(new URL(".", import.meta.url));

async function activate(title, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      // A search may meet a window that closes under it (a browser's splash): then again.
      const { stdout } = await run("xdotool", ["search", "--name", `^${title}$`]);
      const id = stdout.trim().split("\n")[0];
      await run("xdotool", ["windowactivate", "--sync", id]);
      return id;
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(200);
    }
  }
}

// The shell line each terminal runs: bytes reach `cat` as they arrive, nothing is echoed.
const catInto = (file) => `stty -icanon -echo; exec cat > '${file}'`;

const terminalCommands = {
  xterm: (title, line) => ["xterm", ["-T", title, "-e", "sh", "-c", line]],
  "xfce4-terminal": (title, line) => [
    "xfce4-terminal",
    ["--disable-server", "--title", title, "--dynamic-title-mode=none", "-x", "sh", "-c", line],
  ],
  kitty: (title, line) => ["kitty", ["--title", title, "sh", "-c", line]],
};

/** A terminal running `cat`, with the focus; `text()` yields what `cat` received. */
export async function startTerminal(kind, title) {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-terminal-"));
  const file = join(dir, "received");
  const [program, args] = terminalCommands[kind](title, catInto(file));
  const child = spawn(program, args, {
    stdio: "ignore",
    env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: "1" },
  });
  const id = await activate(title);
  while (!existsSync(file)) await sleep(50);
  await sleep(500); // the terminal has drawn and takes keys
  return {
    id,
    async text(settleMs = 500) {
      await sleep(settleMs);
      return readFileSync(file, "utf8");
    },
    close() {
      child.kill();
    },
  };
}

/** A Chromium window whose text area has the focus; `text()` yields what the area holds. */
export async function startChromiumTextArea(title) {
  let value = null;
  const page = `<!doctype html><title>${title}</title>
<textarea autofocus oninput="fetch('/value', {method: 'POST', body: this.value})"></textarea>`;
  const server = createServer((request, response) => {
    if (request.method === "POST") {
      const chunks = [];
      request.on("data", (chunk) => chunks.push(chunk));
      request.on("end", () => {
        value = Buffer.concat(chunks).toString("utf8");
        response.end();
      });
      return;
    }
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(page);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const profile = mkdtempSync(join(tmpdir(), "sonorix-chromium-"));
  const child = spawn(
    "chromium",
    [
      "--no-sandbox",
      "--no-first-run",
      "--disable-gpu",
      "--password-store=basic",
      `--user-data-dir=${profile}`,
      `--app=http://127.0.0.1:${server.address().port}/`,
    ],
    { stdio: "ignore" },
  );
  const id = await activate(title, 60000);
  await sleep(1500); // the page has loaded and its text area holds the focus
  return {
    id,
    async text(settleMs = 500) {
      await sleep(settleMs);
      return value;
    },
    close() {
      child.kill();
      server.close();
    },
  };
}

// Emacs without the user's files, in a buffer of its own that it writes out whole after every
// change.
const emacsInit = `
(switch-to-buffer (get-buffer-create "dictated"))
(text-mode)
(add-hook 'after-change-functions
          (lambda (&rest _) (write-region nil nil (getenv "SONORIX_RECEIVED") nil 'silent))
          nil t)
`;

/** Emacs (the GTK build) with the focus; `text()` yields what its buffer holds. */
export async function startEmacs(title) {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-emacs-"));
  const file = join(dir, "received");
  const init = join(dir, "init.el");
  writeFileSync(init, emacsInit);
  const child = spawn("emacs", ["-Q", "--title", title, "-l", init], {
    stdio: "ignore",
    env: { ...process.env, SONORIX_RECEIVED: file },
  });
  const id = await activate(title);
  await sleep(1000); // Emacs has drawn its frame and takes keys
  return {
    id,
    async text(settleMs = 500) {
      await sleep(settleMs);
      return existsSync(file) ? readFileSync(file, "utf8") : "";
    },
    close() {
      child.kill();
    },
  };
}

/** Makes `text` the primary selection, served by xclip until another owner takes it. */
export function setPrimary(text) {
  const child = spawn("xclip", ["-selection", "primary"], { stdio: ["pipe", "ignore", "ignore"] });
  child.stdin.end(text);
  return sleep(200);
}

/** The primary selection's text; null when nobody owns it. */
export function primary() {
  try {
    return execFileSync("xclip", ["-o", "-selection", "primary"], {
      encoding: "utf8",
      timeout: 3000,
    });
  } catch {
    return null;
  }
}

/** Gives the focus back to a window (after Sonorix's own window had it). */
export async function focusWindow(id) {
  await run("xdotool", ["windowactivate", "--sync", id]);
  await sleep(300);
}

const MACHINERY = new Set(["TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE"]);

/** The clipboard's formats (without the selection machinery's own), each with its bytes. */
export function clipboardFormats() {
  let targets;
  try {
    targets = execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", "TARGETS"], {
      encoding: "utf8",
      timeout: 3000,
    });
  } catch {
    return {};
  }
  const formats = {};
  for (const target of targets.split("\n").filter(Boolean)) {
    if (MACHINERY.has(target)) continue;
    formats[target] = execFileSync("xclip", ["-o", "-selection", "clipboard", "-t", target], {
      timeout: 3000,
    });
  }
  return formats;
}

/** A program that owns the clipboard with these formats (target → Buffer) until it loses it. */
export async function ownClipboard(formats) {
  const dir = mkdtempSync(join(tmpdir(), "sonorix-clipboard-"));
  const args = Object.entries(formats).map(([target, bytes], index) => {
    const file = join(dir, String(index));
    writeFileSync(file, bytes);
    return `${target}=${file}`;
  });
  // The system's Python, which has the GTK bindings.
  // The system's Python, which has the GTK bindings.
  const child = spawn("/usr/bin/python3", [join(here, "clipboard_owner.py"), ...args], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => String(chunk).includes("owned") && resolve());
    child.on("exit", (code) => reject(new Error(`the clipboard owner ended (${code})`)));
  });
  return {
    exited: new Promise((resolve) => child.on("exit", resolve)),
    close() {
      child.kill();
    },
  };
}
