// Model files on the loopback interface, served slowly enough that a download can be watched:
// GET with or without a byte range, at `bytesPerSecond`, and every request recorded.
import { createServer } from "node:http";
import { readFileSync } from "node:fs";

export class ModelServer {
  constructor(bytesPerSecond = 1024 * 1024) {
    this.bytesPerSecond = bytesPerSecond;
    this.files = new Map();
    this.requests = [];
  }

  /** Serves the bytes of `path` at /<name>. */
  add(name, path) {
    this.files.set(`/${name}`, readFileSync(path));
    return `${this.base}/${name}`;
  }

  listen(host = "127.0.0.1") {
    this.server = createServer((request, response) => this.handle(request, response));
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(0, host, () => {
        this.base = `http://${host}:${this.server.address().port}`;
        resolve(this.base);
      });
    });
  }

  close() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }

  handle(request, response) {
    this.requests.push({ method: request.method, path: request.url, range: request.headers.range });
    const bytes = this.files.get(request.url);
    if (!bytes || (request.method !== "GET" && request.method !== "HEAD")) {
      response.writeHead(404);
      response.end();
      return;
    }
    let start = 0;
    const range = /^bytes=(\d+)-$/.exec(request.headers.range ?? "");
    if (range) start = Number(range[1]);
    const headers = {
      "content-type": "application/octet-stream",
      "content-length": String(bytes.length - start),
      "accept-ranges": "bytes",
    };
    if (range) headers["content-range"] = `bytes ${start}-${bytes.length - 1}/${bytes.length}`;
    response.writeHead(range ? 206 : 200, headers);
    if (request.method === "HEAD") return response.end();
    this.trickle(response, bytes, start);
  }

  // Sends the bytes from `at` in slices, ten a second, at the current rate.
  trickle(response, bytes, at) {
    if (at >= bytes.length) return response.end();
    const slice = Math.max(1, Math.round(this.bytesPerSecond / 10));
    const end = Math.min(bytes.length, at + slice);
    response.write(bytes.subarray(at, end));
    const timer = setTimeout(() => this.trickle(response, bytes, end), 100);
    response.once("close", () => clearTimeout(timer));
  }
}
