import { CoreCommand, invoke } from "../bridge";

/** "reachable": a custom server without a model listing answered; its key was not checked. */
export type KeyStatus = "idle" | "success" | "reachable" | "error";

/** The core's answer to "test_connection". */
interface ConnectionAnswer {
  outcome: "success" | "reachable" | "rejected" | "unreachable";
  /** The listing's reply for "rejected", the transport's error for "unreachable". */
  detail: string;
}

/**
 * Asks the provider's model listing whether it accepts the key. The core sends the request with
 * the transcription's own HTTP client: under the provider "custom" always to the custom server's
 * own listing, so its key never leaves the machine. Stores nothing and never logs the key.
 */
export async function testConnection(
  key: string,
  provider: string,
): Promise<"success" | "reachable" | "error"> {
  let answer: ConnectionAnswer;
  try {
    answer = await invoke<ConnectionAnswer>(CoreCommand.testConnection, { provider, apiKey: key });
  } catch (error) {
    console.error("Network Error:", error);
    return "error";
  }
  if (answer.outcome === "success" || answer.outcome === "reachable") return answer.outcome;
  const message = answer.outcome === "rejected" ? "API Key Validation Failed:" : "Network Error:";
  console.error(message, answer.detail);
  return "error";
}
