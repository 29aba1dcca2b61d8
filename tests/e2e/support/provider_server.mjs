// A local OpenAI-compatible provider for the end-to-end tests: speech-to-text uploads are
// checked and answered with a fixed transcript, chat completions are streamed piece by piece.
import { createServer } from "node:http";

function parseMultipart(body, contentType) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType);
  if (!boundary) return null;
  const delimiter = Buffer.from(`--${boundary[1] ?? boundary[2]}`);
  const parts = {};
  let start = body.indexOf(delimiter);
  while (start !== -1) {
    const next = body.indexOf(delimiter, start + delimiter.length);
    if (next === -1) break;
    const part = body.subarray(start + delimiter.length + 2, next - 2);
    const headerEnd = part.indexOf("\r\n\r\n");
    const headers = part.subarray(0, headerEnd).toString();
    const name = /name="([^"]+)"/.exec(headers)?.[1];
    const filename = /filename="([^"]+)"/.exec(headers)?.[1];
    const type = /content-type:\s*(\S+)/i.exec(headers)?.[1];
    if (name) parts[name] = { data: part.subarray(headerEnd + 4), filename, type };
    start = next;
  }
  return parts;
}

// The facts of a 16-bit PCM WAV file, or null when it is not one.
export function describeWav(data) {
  if (
    data.length < 44 ||
    data.toString("ascii", 0, 4) !== "RIFF" ||
    data.toString("ascii", 8, 12) !== "WAVE"
  )
    return null;
  const channels = data.readUInt16LE(22);
  const sampleRate = data.readUInt32LE(24);
  const bits = data.readUInt16LE(34);
  const samples = (data.length - 44) / 2;
  let sumSquares = 0;
  for (let i = 44; i + 1 < data.length; i += 2) sumSquares += (data.readInt16LE(i) / 32768) ** 2;
  return {
    channels,
    sampleRate,
    bits,
    seconds: samples / channels / sampleRate,
    rms: Math.sqrt(sumSquares / Math.max(1, samples)),
  };
}

export class ProviderServer {
  constructor() {
    this.transcript = "hello comma world period";
    this.polishPieces = ["Hello, ", "world", "!"];
    this.mode = "ok"; // 'ok' | 'rate-limit' | 'reject-key'
    // Faults, each for the next request of its kind: 'drop-upload' closes the connection while
    // the upload arrives, 'silent-upload' never answers it, 'cut-polish' ends the stream after
    // its first piece by closing the connection.
    this.fault = null;
    this.uploads = [];
    this.polishRequests = [];
    this.pieceDelayMs = 500;
    this.transcriptionDelayMs = 0;
    // How chat replies are written: 'stream' (data: lines), 'no-space' (data:{...}), 'empty' (a
    // stream without content) or 'plain' (one ordinary JSON completion, stream ignored).
    this.polishStyle = "stream";
    // When set, only this key is accepted; any other is refused with 401.
    this.acceptedKey = null;
    // While true, transcriptions wait for release() before they are answered.
    this.holdTranscriptions = false;
    this.held = [];
    // Transcripts handed out in turn before `transcript` (one per upload).
    this.transcripts = [];
    // When set, GET /v1/models answers an OpenAI-style listing of these model names; otherwise
    // the server has no listing (404), as many local servers do.
    this.models = null;
    this.listings = [];
  }

  /** Answers the held transcriptions, oldest first. */
  release() {
    this.holdTranscriptions = false;
    for (const answer of this.held.splice(0)) answer();
  }

  listen(port = 11434, host = "127.0.0.1") {
    this.server = createServer((request, response) => this.handle(request, response));
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(port, host, resolve);
    });
  }

  close() {
    return new Promise((resolve) => this.server.close(resolve));
  }

  async handle(request, response) {
    const fault = this.fault;
    if (fault === "drop-upload" && request.url === "/v1/audio/transcriptions") {
      this.fault = null;
      this.droppedUploads = (this.droppedUploads ?? 0) + 1;
      request.once("data", () => request.socket.destroy());
      return;
    }
    if (fault === "silent-upload" && request.url === "/v1/audio/transcriptions") {
      this.fault = null;
      this.silentUploads = (this.silentUploads ?? 0) + 1;
      request.resume(); // takes the upload, then never answers
      return;
    }
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (this.mode === "rate-limit") {
      response.writeHead(429, { "content-type": "application/json" });
      response.end(
        JSON.stringify({
          error: {
            message:
              "Rate limit reached for model `whisper-large-v3-turbo` in organization `org_test` on seconds of audio per hour (ASPH): Limit 7200, Used 7195, Requested 30. Please try again in 12.5s.",
            type: "seconds",
            code: "rate_limit_exceeded",
          },
        }),
      );
      return;
    }
    const key = (request.headers.authorization ?? "").replace(/^Bearer /, "");
    if (this.mode === "reject-key") {
      // As a careless server might: the key it was sent, repeated in its error.
      response.writeHead(401, { "content-type": "application/json" });
      response.end(
        JSON.stringify({
          error: { message: `Invalid API Key: ${key}`, code: "invalid_api_key" },
        }),
      );
      return;
    }
    if (this.acceptedKey !== null && key !== this.acceptedKey) {
      response.writeHead(401, { "content-type": "application/json" });
      response.end(
        JSON.stringify({
          error: {
            message: "Invalid API Key",
            type: "invalid_request_error",
            code: "invalid_api_key",
          },
        }),
      );
      return;
    }
    if (request.url === "/v1/models" && request.method === "GET" && this.models) {
      this.listings.push({ authorization: request.headers.authorization });
      response.writeHead(200, { "content-type": "application/json" });
      response.end(
        JSON.stringify({
          object: "list",
          data: this.models.map((id) => ({ id, object: "model" })),
        }),
      );
      return;
    }
    if (request.url === "/v1/audio/transcriptions" && request.method === "POST") {
      const parts = parseMultipart(body, request.headers["content-type"] ?? "");
      const wav = parts?.file ? describeWav(parts.file.data) : null;
      this.uploads.push({ authorization: request.headers.authorization, parts, wav });
      if (!wav) {
        response.writeHead(400, { "content-type": "application/json" });
        response.end(JSON.stringify({ error: { message: "file must be a WAV file" } }));
        return;
      }
      const text = this.transcripts.shift() ?? this.transcript;
      await new Promise((r) => setTimeout(r, this.transcriptionDelayMs));
      if (this.holdTranscriptions) await new Promise((r) => this.held.push(r));
      if (response.destroyed) return;
      response.writeHead(200, { "content-type": "application/json" });
      response.end(JSON.stringify({ text }));
      return;
    }
    if (request.url === "/v1/chat/completions" && request.method === "POST") {
      this.polishRequests.push(JSON.parse(body.toString()));
      if (this.polishStyle === "plain") {
        response.writeHead(200, { "content-type": "application/json" });
        const content = this.polishPieces.join("");
        response.end(JSON.stringify({ choices: [{ message: { role: "assistant", content } }] }));
        return;
      }
      response.writeHead(200, { "content-type": "text/event-stream" });
      if (this.polishStyle === "empty") {
        response.write(
          `data: ${JSON.stringify({ choices: [{ delta: { role: "assistant" } }] })}\n\n`,
        );
        response.end("data: [DONE]\n\n");
        return;
      }
      const field = this.polishStyle === "no-space" ? "data:" : "data: ";
      if (fault === "cut-polish") {
        this.fault = null;
        const [first] = this.polishPieces;
        response.write(`data: ${JSON.stringify({ choices: [{ delta: { content: first } }] })}\n\n`);
        await new Promise((r) => setTimeout(r, this.pieceDelayMs));
        response.socket.destroy();
        return;
      }
      for (const piece of this.polishPieces) {
        response.write(
          `${field}${JSON.stringify({ choices: [{ delta: { content: piece } }] })}\n\n`,
        );
        await new Promise((r) => setTimeout(r, this.pieceDelayMs));
      }
      response.end(`${field}[DONE]\n\n`);
      return;
    }
    response.writeHead(404);
    response.end();
  }
}
