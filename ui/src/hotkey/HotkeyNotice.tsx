import { AlertTriangle } from "lucide-react";
import { useModel } from "../root/useModel";
import { HotkeyModel, hotkeyModel, hotkeyNotice } from "./HotkeyModel";

/** The overlay's one line while the chosen hotkey is not held. */
export function HotkeyNotice({ model = hotkeyModel }: { model?: HotkeyModel }) {
  const { problem } = useModel(model);
  if (!problem) return null;
  return (
    <p
      role="status"
      data-testid="hotkey-notice"
      className="pointer-events-none absolute inset-x-0 bottom-1 flex items-center justify-center gap-1 text-[10px] leading-none text-amber-300"
    >
      <AlertTriangle size={10} />
      {hotkeyNotice(problem)}
    </p>
  );
}
