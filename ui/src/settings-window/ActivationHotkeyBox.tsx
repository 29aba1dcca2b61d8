import { HotkeyRecorder } from "../hotkey";
import { bindingGuide, useDesktopSession, type DesktopSession } from "../hotkey/desktopBinding";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { DesktopBindingNote } from "./DesktopBindingNote";
import { Switch } from "./Switch";

/**
 * Why holding to talk cannot work here, one sentence; null where the desktop reports the
 * release of the keys (or has not said yet).
 */
export function noReleaseReason(session: DesktopSession | null, hotkey: string): string | null {
  if (session?.hotkeys !== "desktop-binding") return null;
  if (bindingGuide(session.desktop, hotkey).reportsRelease) return null;
  return session.desktop === "gnome"
    ? "GNOME's custom shortcuts report no release of the keys, so here each press starts or stops a dictation."
    : "This desktop does not tell Sonorix when the keys are released, so here each press starts or stops a dictation.";
}

/** The activation hotkey: a recorder to change it, and the hold-to-talk switch under it. */
export function ActivationHotkeyBox({ settings }: { settings: SettingsModel }) {
  const { hotkey, hotkeyMode } = useModel(settings);
  const noRelease = noReleaseReason(useDesktopSession(), hotkey);
  // The stored choice is kept for desktops that report the release; here the mode is toggle.
  const hold = hotkeyMode === "hold" && !noRelease;
  return (
    <div data-testid="activation-hotkey" className="space-y-3">
      <HotkeyRecorder settings={settings} />
      <div className="flex items-center justify-between gap-4">
        <div>
          <p className="text-sm text-white/90">Hold to talk</p>
          <p className="text-xs text-white/50">
            {noRelease ??
              "Record while the hotkey is held down; a quick tap still starts and stops"}
          </p>
        </div>
        <Switch
          checked={hold}
          disabled={noRelease !== null}
          label="Hold to talk"
          onChange={() => void settings.setSetting("hotkeyMode", hold ? "toggle" : "hold")}
        />
      </div>
      <DesktopBindingNote settings={settings} />
    </div>
  );
}
