// A panel for Sonorix's tray icon: the test host that owns the StatusNotifierWatcher, activates
// the icon and clicks its menu's items over D-Bus. `ready` resolves once the watcher is owned;
// `ask` sends one command and resolves with its one-line answer.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const host = join(dirname(fileURLToPath(import.meta.url)), "../../support/sni_test_host.py");

export function startTrayHost() {
  const child = spawn("/usr/bin/python3", [host], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on("line", (line) => waiting.shift()?.(line));
  const next = () => new Promise((resolve) => waiting.push(resolve));
  const ready = next();
  return {
    ready,
    ask(command) {
      const answer = next();
      child.stdin.write(`${command}\n`);
      return answer;
    },
    stop() {
      child.stdin.end("quit\n");
    },
  };
}
