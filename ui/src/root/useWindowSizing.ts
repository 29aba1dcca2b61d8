import { useEffect, useState } from "react";
import { appWindow } from "../bridge";

// Physical pixels for each role of the one window.
export const OVERLAY_SIZE = { width: 400, height: 95 } as const;
export const SETTINGS_SIZE = { width: 700, height: 550 } as const;
export const ONBOARDING_SIZE = { width: 550, height: 600 } as const;
export const HISTORY_SIZE = { width: 420, height: 560 } as const;

interface WindowState {
  settingsOpen: boolean;
  historyOpen: boolean;
  hasCompletedOnboarding: boolean;
  isLoading: boolean;
}

/** What the one window is at a moment: every role but the overlay takes the keyboard. */
export type WindowRole = "wizard" | "settings" | "history" | "overlay";

export function windowRole({
  settingsOpen,
  historyOpen,
  hasCompletedOnboarding,
  isLoading,
}: WindowState): WindowRole {
  if (!isLoading && !hasCompletedOnboarding) return "wizard";
  if (settingsOpen) return "settings";
  if (historyOpen) return "history";
  return "overlay";
}

/**
 * Gives the window the size and the keyboard of what it shows: the onboarding (centred), which
 * stands in place of everything else, the settings (centred), the history (centred, tall enough
 * for its records) or the overlay. Sized for the overlay, the core gives the keyboard back to the program
 * behind and puts the overlay at its own place; sized for the settings or the wizard, the window
 * takes the keyboard. Returns `settingsSized`: true once the window has the settings size.
 */
export function useWindowSizing(state: WindowState) {
  const [settingsSized, setSettingsSized] = useState(false);
  const role = windowRole(state);

  useEffect(() => {
    let current = true;
    const apply = async () => {
      await appWindow.setResizable(false);
      if (role === "wizard") {
        await appWindow.setSize(ONBOARDING_SIZE.width, ONBOARDING_SIZE.height);
        await appWindow.center();
        if (current) setSettingsSized(false);
      } else if (role === "settings") {
        await appWindow.setSize(SETTINGS_SIZE.width, SETTINGS_SIZE.height);
        await appWindow.center();
        if (current) setSettingsSized(true);
      } else if (role === "history") {
        await appWindow.setSize(HISTORY_SIZE.width, HISTORY_SIZE.height);
        await appWindow.center();
        await appWindow.setFocus();
        if (current) setSettingsSized(false);
      } else {
        await appWindow.setSize(OVERLAY_SIZE.width, OVERLAY_SIZE.height);
        if (current) setSettingsSized(false);
      }
    };
    apply().catch((error: unknown) => console.error("Failed to update window size:", error));
    return () => {
      current = false;
    };
  }, [role]);

  return settingsSized;
}
