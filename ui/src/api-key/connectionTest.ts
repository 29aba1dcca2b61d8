import { CoreCommand, invoke } from "../bridge";
import { SERVER_REFUSALS } from "./serverAddress";

/**
 * "reachable": a custom server without a model listing answered; its key was not checked.
 * "model-missing": the listing accepted the key but does not name the chosen model.
 */
export type KeyStatus = "idle" | "success" | "reachable" | "model-missing" | "error";

/** What a check of the key against the provider's model listing found. */
export type ConnectionResult =
  "success" | "reachable" | "model-missing" | "rejected" | "unreachable" | "refused";

/** The custom server's address as the core takes it (see customServerArguments). */
export interface CustomServerArguments {
  serverUrl: string;
  plainKeyAllowedFor: string | null;
}

/** A check's result; "refused" (the core would not send the key there) comes with its sentence. */
export interface ConnectionCheck {
  result: ConnectionResult;
  refusal: string | null;
}

/** The core's answer to "test_connection". */
interface ConnectionAnswer {
  outcome: "success" | "reachable" | "rejected" | "unreachable";
  /** The listing's reply for "rejected", the transport's error for "unreachable". */
  detail: string;
  /** With a model asked for and a listing read: whether it names the model; else null. */
  modelListed?: boolean | null;
}

/**
 * Asks the provider's model listing whether it accepts the key and, given a model, whether it
 * lists that model. The core sends the request with the transcription's own HTTP client: under
 * the provider "custom" always to the custom server's own listing, so its key never leaves the
 * machine. Stores nothing and never logs the key.
 */
export async function checkConnection(
  key: string,
  provider: string,
  model?: string,
  server?: CustomServerArguments,
): Promise<ConnectionCheck> {
  let answer: ConnectionAnswer;
  try {
    answer = await invoke<ConnectionAnswer>(CoreCommand.testConnection, {
      provider,
      apiKey: key,
      model: model || null,
      ...(provider === "custom" && server),
    });
  } catch (error) {
    if (typeof error === "string" && SERVER_REFUSALS.includes(error))
      return { result: "refused", refusal: error };
    console.error("Network Error:", error);
    return { result: "unreachable", refusal: null };
  }
  if (answer.outcome === "success")
    return { result: answer.modelListed === false ? "model-missing" : "success", refusal: null };
  if (answer.outcome === "reachable") return { result: "reachable", refusal: null };
  const message = answer.outcome === "rejected" ? "API Key Validation Failed:" : "Network Error:";
  console.error(message, answer.detail);
  return { result: answer.outcome, refusal: null };
}

/** The API tab's test: the check's result as the test button shows it, and a refusal's sentence. */
export async function testConnection(
  key: string,
  provider: string,
  model?: string,
  server?: CustomServerArguments,
): Promise<{ status: Exclude<KeyStatus, "idle">; refusal: string | null }> {
  const { result, refusal } = await checkConnection(key, provider, model, server);
  const failed = result === "rejected" || result === "unreachable" || result === "refused";
  return { status: failed ? "error" : result, refusal };
}

/** The one sentence that says the listing accepted the key but lacks the model. */
export function modelMissingSentence(model: string): string {
  return `The key works, but the provider does not list the model “${model}”: choose another model.`;
}
