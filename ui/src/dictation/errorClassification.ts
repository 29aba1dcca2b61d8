// Which short message the overlay shows for a failed dictation step. The core passes provider
// reply bodies through after "API Error: " without the status code, so the providers' own
// wording ("Invalid API Key", code "rate_limit_exceeded", ...) is recognised as well as the
// codes. Tested in this order, case-insensitively; the first match decides.

export type ErrorClass = "invalid-key" | "rate-limited" | "offline" | "no-speech" | "other";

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
    canRetry: false,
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

export function classifyError(errorText: string): ClassifiedError {
  const text = errorText.toLowerCase();
  const match = CLASSES.find((c) => c.needles.some((needle) => text.includes(needle)));
  return match ? { kind: match.kind, message: match.message, canRetry: match.canRetry } : OTHER;
}

export const RATE_LIMIT_SECONDS = 20;
export const READY_TO_RETRY = "Ready to retry";
