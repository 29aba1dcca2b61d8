import { HotkeyRecorder } from "../hotkey";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { DesktopBindingNote } from "./DesktopBindingNote";
import { Switch } from "./Switch";

/** The activation hotkey: a recorder to change it, and the hold-to-talk switch under it. */
export function ActivationHotkeyBox({ settings }: { settings: SettingsModel }) {
  const { hotkeyMode } = useModel(settings);
  const hold = hotkeyMode === "hold";
  return (
    <div data-testid="activation-hotkey" className="space-y-3">
      <HotkeyRecorder settings={settings} />
      <div className="flex items-center justify-between gap-4">
        <div>
          <p className="text-sm text-white/90">Hold to talk</p>
          <p className="text-xs text-white/50">
            Record while the hotkey is held down; a quick tap still starts and stops
          </p>
        </div>
        <Switch
          checked={hold}
          label="Hold to talk"
          onChange={() => void settings.setSetting("hotkeyMode", hold ? "toggle" : "hold")}
        />
      </div>
      <DesktopBindingNote settings={settings} />
    </div>
  );
}
