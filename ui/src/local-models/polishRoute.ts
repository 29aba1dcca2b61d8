import type { SettingsState } from "../settings";
import { LOCAL_PROVIDER } from "../settings";

/** What the polish switch says under "On this computer" while it cannot polish. */
export const LOCAL_POLISH_NEEDS_SERVER =
  "Polishing on this computer needs a chat server: set its address under Custom on the API tab.";

type PolishSettings = Pick<SettingsState, "apiProvider" | "customServerSet">;

/**
 * Whether polish can run: everywhere but under "On this computer", and there once the user has
 * given the custom server an address (polish then goes to its chat model).
 */
export function polishAvailable(settings: PolishSettings): boolean {
  return settings.apiProvider !== LOCAL_PROVIDER || settings.customServerSet;
}

/** The provider polish goes to: under "On this computer" the custom server. */
export function polishProvider(provider: string): string {
  return provider === LOCAL_PROVIDER ? "custom" : provider;
}
