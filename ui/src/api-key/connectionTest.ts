import { GROQ_KEY_PREFIX, OPENAI_KEY_PREFIX } from "./providerChoices";
import { providerHosts, type ProviderHosts } from "./providerHosts";

export type KeyStatus = "idle" | "success" | "error";

/**
 * The model listing that checks a key, chosen by the key text: Groq's prefix goes to Groq and
 * OpenAI's to OpenAI, whatever provider is selected. Any other key goes to OpenAI, except under
 * the provider "custom", where it is the local server's own key and is checked against that
 * server's listing, so it never leaves the machine.
 */
export function listingUrlFor(
  key: string,
  provider: string,
  hosts: ProviderHosts = providerHosts(),
): string {
  if (key.startsWith(GROQ_KEY_PREFIX)) return `${hosts.groqApiBase}/openai/v1/models`;
  if (provider === "custom" && !key.startsWith(OPENAI_KEY_PREFIX)) {
    return `${hosts.customApiBase.replace(/\/+$/, "")}/models`;
  }
  return `${hosts.openaiApiBase}/v1/models`;
}

export type Fetch = (url: string, init: RequestInit) => Promise<Response>;

/** Asks the listing whether it accepts the key; stores nothing and never logs the key. */
export async function testConnection(
  key: string,
  provider: string,
  send: Fetch = (url, init) => fetch(url, init),
): Promise<"success" | "error"> {
  let reply: Response;
  try {
    reply = await send(listingUrlFor(key, provider), {
      method: "GET",
      headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    });
  } catch (error) {
    console.error("Network Error:", error);
    return "error";
  }
  if (reply.ok) return "success";
  const body = await reply.text().catch(() => "");
  console.error("API Key Validation Failed:", body);
  return "error";
}
