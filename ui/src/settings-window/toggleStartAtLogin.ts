import { autostart } from "../bridge";
import type { SettingsModel } from "../settings";

export interface AutostartRegistration {
  enable(): Promise<unknown>;
  disable(): Promise<unknown>;
}

/**
 * Flips start at login: the registration first, then the stored setting, which changes only
 * once the registration step succeeded. The switch shows the stored setting; the registration
 * is not read back.
 */
export async function toggleStartAtLogin(
  settings: SettingsModel,
  registration: AutostartRegistration = autostart,
): Promise<void> {
  const enable = !settings.getState().startOnBoot;
  try {
    if (enable) await registration.enable();
    else await registration.disable();
    await settings.setStartOnBoot(enable);
  } catch (error) {
    console.error("Failed to toggle autostart:", error);
  }
}
