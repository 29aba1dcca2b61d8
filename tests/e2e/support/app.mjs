// Starts the real Sonorix executable under WebKitWebDriver and talks to its page.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Builder } from "selenium-webdriver";

const binary = process.env.SONORIX_BINARY;
export const artifacts = process.env.SONORIX_ARTIFACTS ?? "/tmp/sonorix-artifacts";
const docsScreenshots = process.env.SONORIX_DOCS_SCREENSHOTS;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

async function waitForDriver(url, deadline) {
  while (Date.now() < deadline) {
    try {
      const reply = await fetch(`${url}/status`);
      if (reply.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    Promise.resolve(promise).finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
    }),
  ]);
}

export class App {
  // `program` stands in for $SONORIX_BINARY: a wrapper that starts it and notes how it ended.
  static async start({ program = binary } = {}) {
    if (!program) throw new Error("SONORIX_BINARY is not set");
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    driverProcess.stderr.on("data", (chunk) => (stderr += chunk));
    const app = new App(driverProcess);
    app.stderr = () => stderr;
    try {
      await waitForDriver(url, Date.now() + 10000);
      app.driver = await withTimeout(
        new Builder()
          .usingServer(url)
          .withCapabilities({
            browserName: "sonorix",
            "webkitgtk:browserOptions": { binary: program, args: ["--automation"] },
          })
          .build(),
        30000,
        "new session",
      );
      await app.waitFor('return !!(window.__SONORIX__ && document.readyState === "complete")');
    } catch (error) {
      await app.stop();
      throw new Error(`${error.message}\n${stderr}`);
    }
    return app;
  }

  constructor(driverProcess) {
    this.driverProcess = driverProcess;
  }

  async waitFor(script, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if (await this.driver.executeScript(script)) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`condition not met: ${script}`);
  }

  // Calls a command or host operation; resolves with {ok} or {err}.
  invoke(cmd, args = {}) {
    return this.driver.executeAsyncScript(
      `const [cmd, args, done] = arguments;
       window.__SONORIX__.invoke(cmd, args).then(
         (ok) => done({ ok: ok === undefined ? null : ok }),
         (err) => done({ err: typeof err === 'string' ? err : 'NOT A STRING: ' + String(err) }));`,
      cmd,
      args,
    );
  }

  // Starts collecting the payloads of an event in the page.
  async listen(event) {
    await this.driver.executeAsyncScript(
      `const [event, done] = arguments;
       window.__received = window.__received || {};
       window.__received[event] = [];
       window.__SONORIX__.listen(event, (e) => window.__received[event].push(e.payload)).then(() => done());`,
      event,
    );
  }

  received(event) {
    return this.driver.executeScript(
      `return (window.__received || {})[arguments[0]] || [];`,
      event,
    );
  }

  // Saves the window as test-artifacts/<name>.png; a picture the README shows is also written
  // to $SONORIX_DOCS_SCREENSHOTS/<name>.png when that folder is given.
  // The web view answers a screenshot request only after it has painted a new frame, and a page
  // at rest paints none: a 1-pixel box moves for a moment to give it one.
  async screenshot(name, { docs = false } = {}) {
    await this.driver.executeScript(`
      const box = document.createElement("div");
      box.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;pointer-events:none";
      document.body.appendChild(box);
      let frames = 0;
      const timer = setInterval(() => {
        box.style.transform = "translateX(" + (frames++ % 2) + "px)";
        if (frames > 40) { clearInterval(timer); box.remove(); }
      }, 50);`);
    const png = await withTimeout(this.driver.takeScreenshot(), 20000, `screenshot ${name}`);
    for (const folder of [artifacts, docs ? docsScreenshots : undefined]) {
      if (!folder) continue;
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, `${name}.png`), png, "base64");
    }
  }

  // The page's content-security-policy violations since it loaded (the host records them).
  policyViolations() {
    return this.driver.executeScript("return window.__SONORIX_POLICY_VIOLATIONS__ || [];");
  }

  // Ends the app; fails when the page broke its content-security policy meanwhile, since every
  // screen must work within it.
  async stop() {
    let violations = [];
    try {
      if (this.driver) violations = await withTimeout(this.policyViolations(), 5000, "violations");
    } catch {
      // the app may already be gone
    }
    try {
      if (this.driver) await withTimeout(this.driver.quit(), 10000, "quit");
    } catch {
      // the app may already be gone
    }
    this.driverProcess.kill("SIGTERM");
    if (violations.length)
      throw new Error(`content-security-policy violations: ${violations.join("; ")}`);
  }
}
