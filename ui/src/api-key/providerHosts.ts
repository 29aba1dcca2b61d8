/** Where the key guide and the wizard send the user: Groq's web console and OpenAI's key page. */
export interface ProviderHosts {
  groqConsole: string;
  openaiKeysPage: string;
}

export const RELEASE_HOSTS: Readonly<ProviderHosts> = Object.freeze({
  groqConsole: "https://console.groq.com",
  openaiKeysPage: "https://platform.openai.com/api-keys",
});

/** The hosts in effect. */
export function providerHosts(): ProviderHosts {
  return RELEASE_HOSTS;
}
