import { Hand } from "lucide-react";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";

/** "Hold to talk": writes `hotkeyMode` "hold" when on, "toggle" when off. */
export function HoldToTalkSwitch({ settings }: { settings: SettingsModel }) {
  const { hotkeyMode } = useModel(settings);
  const on = hotkeyMode === "hold";
  return (
    <div className="flex items-center gap-3">
      <Hand size={16} className="shrink-0 text-white/60" />
      <div className="min-w-0 flex-1">
        <p className="text-sm text-white">Hold to talk</p>
        <p className="text-xs text-white/50">
          Record while the hotkey is held down; a quick tap still starts and stops
        </p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label="Hold to talk"
        data-testid="hold-to-talk"
        onClick={() => void settings.setSetting("hotkeyMode", on ? "toggle" : "hold")}
        className={`relative h-6 w-11 shrink-0 rounded-full transition-colors ${on ? "bg-blue-500" : "bg-white/20"}`}
      >
        <span
          className={`absolute top-0.5 h-5 w-5 rounded-full bg-white shadow transition-all ${on ? "left-[22px]" : "left-0.5"}`}
        />
      </button>
    </div>
  );
}
