// Whisper model files on the loopback interface, as the models' public home serves them: range
// requests answered with 206, a reply that can be cut off halfway once, or held back after a
// first part until released, or trickled at `bytesPerSecond` so that a download can be watched.
// Records the Range header of every request.
import { createServer } from "node:http";

export class ModelDownloadServer {
  // `files`: { "/path": Buffer }.
  constructor(files) {
    this.files = files;
    this.ranges = [];
    this.dropOnce = new Set(); // paths whose next transfer stops halfway
    this.holdAfter = new Map(); // path -> bytes sent before it holds back
    this.held = [];
    this.bytesPerSecond = null; // null: as fast as the connection goes
  }

  listen() {
    this.server = createServer((request, response) => this.handle(request, response));
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(0, "127.0.0.1", () => {
        this.base = `http://127.0.0.1:${this.server.address().port}`;
        resolve(this.base);
      });
    });
  }

  // Lets every held transfer end.
  release() {
    for (const response of this.held.splice(0)) response.destroy();
  }

  close() {
    this.release();
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }

  handle(request, response) {
    const path = request.url;
    this.ranges.push({ path, range: request.headers.range ?? null });
    const body = this.files[path];
    if (!body) {
      response.writeHead(404, { "content-type": "text/plain" });
      response.end("Not Found");
      return;
    }
    let from = 0;
    const asked = /^bytes=(\d+)-$/.exec(request.headers.range ?? "");
    if (asked) {
      from = Number(asked[1]);
      if (from >= body.length) {
        response.writeHead(416, { "content-range": `bytes */${body.length}` });
        response.end();
        return;
      }
      response.writeHead(206, {
        "content-type": "application/octet-stream",
        "content-length": body.length - from,
        "content-range": `bytes ${from}-${body.length - 1}/${body.length}`,
      });
    } else {
      response.writeHead(200, {
        "content-type": "application/octet-stream",
        "content-length": body.length,
      });
    }
    const rest = body.subarray(from);
    if (this.dropOnce.delete(path)) {
      response.write(rest.subarray(0, Math.floor(rest.length / 2)), () => response.destroy());
      return;
    }
    if (this.holdAfter.has(path)) {
      response.write(rest.subarray(0, this.holdAfter.get(path)));
      this.held.push(response);
      return;
    }
    if (this.bytesPerSecond) return this.trickle(response, rest, 0);
    response.end(rest);
  }

  // Sends the bytes from `at` in slices, ten a second, at the rate of the moment.
  trickle(response, bytes, from) {
    let at = from;
    let timer = null;
    response.once("close", () => clearTimeout(timer));
    const next = () => {
      if (at >= bytes.length) return response.end();
      const end = Math.min(bytes.length, at + Math.max(1, Math.round(this.bytesPerSecond / 10)));
      response.write(bytes.subarray(at, end));
      at = end;
      timer = setTimeout(next, 100);
    };
    next();
  }
}
