/**
 * Where the key test and the key guide send the user and the request: the two providers' public
 * API bases, Groq's web console and OpenAI's key page, plus the custom endpoint's base (the same
 * local address the core uses for the provider "custom").
 */
export interface ProviderHosts {
  groqApiBase: string;
  openaiApiBase: string;
  groqConsole: string;
  openaiKeysPage: string;
  customApiBase: string;
}

export const RELEASE_HOSTS: Readonly<ProviderHosts> = Object.freeze({
  groqApiBase: "https://api.groq.com",
  openaiApiBase: "https://api.openai.com",
  groqConsole: "https://console.groq.com",
  openaiKeysPage: "https://platform.openai.com/api-keys",
  customApiBase: "http://localhost:11434/v1",
});

declare global {
  interface Window {
    /** Test builds only: listing bases on the loopback interface, set by the end-to-end suite. */
    __SONORIX_TEST_HOSTS__?: Partial<Pick<ProviderHosts, "groqApiBase" | "openaiApiBase">>;
  }
}

const LOOPBACK = /^http:\/\/(127\.0\.0\.1|localhost)(:\d+)?$/;

/**
 * The hosts in effect. Only a page that the core started for automation (a test build run with
 * "--automation") may point the two listings elsewhere, and only at the loopback interface; a
 * release build never sets the automation marker, so its requests cannot be redirected.
 */
export function providerHosts(): ProviderHosts {
  const overrides = window.__SONORIX_AUTOMATION__ === true ? window.__SONORIX_TEST_HOSTS__ : null;
  if (!overrides) return RELEASE_HOSTS;
  const hosts = { ...RELEASE_HOSTS };
  for (const field of ["groqApiBase", "openaiApiBase"] as const) {
    const value = overrides[field];
    if (typeof value === "string" && LOOPBACK.test(value)) hosts[field] = value;
  }
  return hosts;
}
