import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { panel } from "./styles";

/** The activation hotkey, shown dimmed and read-only. */
export function ActivationHotkeyBox({ settings }: { settings: SettingsModel }) {
  const { hotkey } = useModel(settings);
  return (
    <div
      aria-readonly
      data-testid="activation-hotkey"
      className={`${panel} cursor-default px-3 py-2 font-mono text-sm text-white/60 select-none`}
    >
      {hotkey}
    </div>
  );
}
