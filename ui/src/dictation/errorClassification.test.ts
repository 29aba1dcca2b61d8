import { describe, expect, it } from "vitest";
import { classifyError, serverMessage } from "./errorClassification";

const INVALID = "Invalid API key. Please check your settings.";
const RATE = "Rate limited. Please wait a moment.";
const OFFLINE = "Can't connect to internet. Check your connection.";
const SILENT = "No speech detected. Try speaking louder.";
const OTHER = "Something went wrong. Please try again.";

// Reply bodies as the providers send them, behind the core's "API Error: " prefix.
const GROQ_401 =
  'API Error: {"error":{"message":"Invalid API Key","type":"invalid_request_error","code":"invalid_api_key"}}\n';
const OPENAI_401 = `API Error: {
    "error": {
        "message": "Incorrect API key provided: sk-test-***0000. You can find your API key at https://platform.openai.com/account/api-keys.",
        "type": "invalid_request_error",
        "param": null,
        "code": "invalid_api_key"
    }
}`;
const GROQ_429 =
  'API Error: {"error":{"message":"Rate limit reached for model `whisper-large-v3-turbo` in organization `org_01jfakefakefakefakefake` service tier `on_demand` on seconds of audio per hour (ASPH): Limit 7200, Used 7187, Requested 25. Please try again in 6s. Visit https://console.groq.com/docs/rate-limits for more information.","type":"seconds","code":"rate_limit_exceeded"}}\n';
const OPENAI_429 =
  'API Error: {"error":{"message":"Rate limit reached for whisper-1 in organization org-FAKE on requests per min (RPM): Limit 3, Used 3, Requested 1. Please try again in 20s.","type":"requests","param":null,"code":"rate_limit_exceeded"}}';
const OPENAI_QUOTA =
  'API Error: {"error":{"message":"You exceeded your current quota, please check your plan and billing details.","type":"insufficient_quota","param":null,"code":"insufficient_quota"}}';

describe("classifyError", () => {
  it.each<[string, string, string, boolean]>([
    ["Groq 401 body", GROQ_401, INVALID, true],
    ["OpenAI 401 body", OPENAI_401, INVALID, true],
    ["status code in text", "HTTP 401", INVALID, true],
    ["exact phrase", "Invalid API key", INVALID, true],
    ["401 wins over 429", "401 then 429", INVALID, true],
    ["Groq 429 body", GROQ_429, RATE, false],
    ["OpenAI 429 body", OPENAI_429, RATE, false],
    ["code 429", "status 429", RATE, false],
    [
      "core transport failure",
      "Request failed: network error: Could not resolve host: api.groq.com",
      OFFLINE,
      true,
    ],
    ["page fetch failure", "TypeError: Failed to fetch", OFFLINE, true],
    ["empty recording", "No audio recorded", SILENT, false],
    ["no speech", "No speech found", SILENT, false],
    ["empty 401 body", "API Error: ", OTHER, true],
    ["body without key words", "API Error: Unauthorized", OTHER, true],
    ["quota", OPENAI_QUOTA, OTHER, true],
    ["parse failure", "Failed to parse response: expected value at line 1", OTHER, true],
  ])("%s", (_name, text, message, canRetry) => {
    expect(classifyError(text)).toMatchObject({ message, canRetry });
  });
});

describe("a server the user runs", () => {
  const refused =
    "Request failed: network error: Failed to connect to localhost port 11434 after 0 ms: Couldn't connect to server (server http://localhost:11434)";
  it.each<[string, string, boolean, string]>([
    ["refused, own server", refused, true, "No server answers at localhost:11434. Is it running?"],
    [
      "unknown host, own server",
      "Request failed: network error: Could not resolve host: box.lan (server http://box.lan:8080)",
      true,
      "No server answers at box.lan:8080. Is it running?",
    ],
    ["refused, cloud provider keeps its text", refused, false, OFFLINE],
    [
      "a refusal by the server itself is no missing server",
      'API Error: {"error":"401"}',
      true,
      INVALID,
    ],
  ])("%s", (_name, text, ownServer, message) => {
    expect(classifyError(text, { ownServer })).toMatchObject({ message, canRetry: true });
  });
});

describe("serverMessage", () => {
  it.each<[string, string | null]>([
    [GROQ_401, "Invalid API Key"],
    ['API Error: {"error":"model not loaded"}', "model not loaded"],
    ["API Error: Service Unavailable\n", "Service Unavailable"],
    ["API Error: ", null],
    ["Request failed: network error", null],
    [`API Error: ${"x".repeat(300)}`, `${"x".repeat(139)}…`],
  ])("%j", (text, said) => {
    expect(serverMessage(text)).toBe(said);
  });
});
