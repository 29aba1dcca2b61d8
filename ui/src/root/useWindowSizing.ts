import { useEffect, useState } from "react";
import { appWindow } from "../bridge";

// Physical pixels for each role of the one window.
export const OVERLAY_SIZE = { width: 400, height: 95 } as const;
export const SETTINGS_SIZE = { width: 700, height: 550 } as const;
export const ONBOARDING_SIZE = { width: 550, height: 600 } as const;

interface WindowRole {
  settingsOpen: boolean;
  hasCompletedOnboarding: boolean;
  isLoading: boolean;
}

/**
 * Gives the window the size of what it shows: the onboarding (centred), which stands in place
 * of everything else, the settings (centred) or the overlay (left where it stands). Returns `settingsSized`: true once the
 * window has the settings size.
 */
export function useWindowSizing({ settingsOpen, hasCompletedOnboarding, isLoading }: WindowRole) {
  const [settingsSized, setSettingsSized] = useState(false);

  useEffect(() => {
    let current = true;
    const apply = async () => {
      await appWindow.setResizable(false);
      if (!isLoading && !hasCompletedOnboarding) {
        await appWindow.setSize(ONBOARDING_SIZE.width, ONBOARDING_SIZE.height);
        await appWindow.center();
        if (current) setSettingsSized(false);
      } else if (settingsOpen) {
        await appWindow.setSize(SETTINGS_SIZE.width, SETTINGS_SIZE.height);
        await appWindow.center();
        if (current) setSettingsSized(true);
      } else {
        await appWindow.setSize(OVERLAY_SIZE.width, OVERLAY_SIZE.height);
        if (current) setSettingsSized(false);
      }
    };
    apply().catch((error: unknown) => console.error("Failed to update window size:", error));
    return () => {
      current = false;
    };
  }, [settingsOpen, hasCompletedOnboarding, isLoading]);

  return settingsSized;
}
