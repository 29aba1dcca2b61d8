// A provider's model listing on the loopback interface, for the key checks of the API tab and
// the wizard. It lists the models it is given, accepts one key and refuses every other with 401, sends no CORS headers and refuses OPTIONS
// with 501, as most local servers do, and records each request it sees.
import { createServer } from "node:http";

const LISTING_PATHS = new Set(["/openai/v1/models", "/v1/models"]);

export class ListingServer {
  constructor(goodKey, models = ["whisper-large-v3-turbo"]) {
    this.goodKey = goodKey;
    this.models = models;
    this.requests = [];
  }

  listen(port = 0, host = "127.0.0.1") {
    this.server = createServer((request, response) => this.handle(request, response));
    return new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(port, host, () => {
        this.base = `http://${host}:${this.server.address().port}`;
        resolve(this.base);
      });
    });
  }

  close() {
    return new Promise((resolve) => this.server.close(resolve));
  }

  // The listings that were asked for with a key (preflights left out).
  listings() {
    return this.requests.filter((r) => r.method === "GET");
  }

  handle(request, response) {
    const { method, url, headers } = request;
    this.requests.push({
      method,
      path: url,
      origin: headers.origin,
      authorization: headers.authorization,
      contentType: headers["content-type"],
      preflightHeaders: headers["access-control-request-headers"],
    });
    // Like most local servers, it knows nothing of CORS: no preflight, no CORS headers.
    if (method === "OPTIONS") {
      response.writeHead(501);
      response.end();
      return;
    }
    if (method !== "GET" || !LISTING_PATHS.has(url)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const json = { "content-type": "application/json" };
    if (headers.authorization !== `Bearer ${this.goodKey}`) {
      response.writeHead(401, json);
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
    response.writeHead(200, json);
    response.end(
      JSON.stringify({
        object: "list",
        data: this.models.map((id) => ({ id, object: "model", owned_by: "test" })),
      }),
    );
  }
}
