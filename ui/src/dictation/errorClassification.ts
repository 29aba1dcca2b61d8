// Which short message the overlay shows for a failed dictation step. The core passes provider
// reply bodies through after "API Error: " without the status code, so the providers' own
// wording ("Invalid API Key", code "rate_limit_exceeded", ...) is recognised as well as the
// codes. Tested in this order, case-insensitively; the first match decides.

import { SERVER_REFUSALS } from "../api-key/serverAddress";

export type ErrorClass =
  | "invalid-key"
  | "rate-limited"
  | "no-server"
  | "server-refused"
  | "offline"
  | "cancelled"
  | "no-speech"
  | "other";

export interface ClassifiedError {
  kind: ErrorClass;
  message: string;
  canRetry: boolean;
}

const CLASSES: readonly (ClassifiedError & { needles: readonly string[] })[] = [
  {
    kind: "invalid-key",
    needles: ["401", "invalid api key", "invalid_api_key", "incorrect api key"],
    message: "Invalid API key. Please check your settings.",
    // The take is kept: once the key is mended, Retry sends it again.
    canRetry: true,
  },
  {
    kind: "rate-limited",
    needles: ["429", "rate limit", "rate_limit_exceeded"],
    message: "Rate limited. Please wait a moment.",
    canRetry: false,
  },
  {
    kind: "offline",
    needles: ["network", "failed to fetch"],
    message: "Can't connect to internet. Check your connection.",
    canRetry: true,
  },
  {
    kind: "cancelled",
    needles: ["cancelled"],
    message: "Cancelled. The recording is kept.",
    canRetry: true,
  },
  {
    kind: "no-speech",
    needles: ["no audio", "no speech"],
    message: "No speech detected. Try speaking louder.",
    canRetry: false,
  },
];

const OTHER: ClassifiedError = {
  kind: "other",
  message: "Something went wrong. Please try again.",
  canRetry: true,
};

/** "host:port" of the server a failed request went to, as the core names it. */
function serverAddress(errorText: string): string | null {
  const named = /\(server (?:[a-z]+:\/\/)?([^)\s]+)\)/i.exec(errorText);
  return named?.[1] ?? null;
}

export interface ErrorContext {
  /** The provider is a server the user runs (a local or custom one), not a cloud service. */
  ownServer?: boolean;
}

export function classifyError(errorText: string, context: ErrorContext = {}): ClassifiedError {
  // The core would not send to the custom server (its address, or the key over plain http): its
  // own sentence says what to change; Retry sends the take once it is changed.
  if (SERVER_REFUSALS.includes(errorText))
    return { kind: "server-refused", message: errorText, canRetry: true };
  const text = errorText.toLowerCase();
  const address = serverAddress(errorText);
  if (context.ownServer && address && text.includes("network error")) {
    return {
      kind: "no-server",
      message: `No server answers at ${address}. Is it running?`,
      canRetry: true,
    };
  }
  const match = CLASSES.find((c) => c.needles.some((needle) => text.includes(needle)));
  return match ? { kind: match.kind, message: match.message, canRetry: match.canRetry } : OTHER;
}

export const RATE_LIMIT_SECONDS = 20;
export const READY_TO_RETRY = "Ready to retry";

/** Longest server message the overlay shows under the error. */
const SERVER_MESSAGE_LENGTH = 140;

/**
 * The server's own words from a refused request ("API Error: " and its reply body): the JSON
 * error's message, else the body as text; null when the server said nothing.
 */
export function serverMessage(errorText: string): string | null {
  const prefix = "API Error: ";
  if (!errorText.startsWith(prefix)) return null;
  const body = errorText.slice(prefix.length).trim();
  if (!body) return null;
  let said = body;
  try {
    const reply: unknown = JSON.parse(body);
    const error = (reply as { error?: unknown } | null)?.error;
    const message =
      typeof error === "string"
        ? error
        : (error as { message?: unknown } | null | undefined)?.message;
    if (typeof message === "string" && message.trim()) said = message.trim();
  } catch {
    // not JSON: the body is the message
  }
  said = said.replace(/\s+/g, " ");
  return said.length > SERVER_MESSAGE_LENGTH
    ? `${said.slice(0, SERVER_MESSAGE_LENGTH - 1)}…`
    : said;
}
