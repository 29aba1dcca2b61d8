import { Keyboard } from "lucide-react";

/**
 * Shown while the desktop asks the user whether Sonorix may paste (GNOME's "Remote desktop"
 * dialog): what the dialog is for and what to choose in it.
 */
export function ConsentNotice({ note }: { note: string }) {
  return (
    <div
      role="status"
      className="pointer-events-none absolute bottom-1.5 left-1/2 flex w-[92%] -translate-x-1/2 items-center gap-2 rounded-xl border border-white/10 bg-neutral-900/95 px-3 py-1.5 shadow-lg"
    >
      <Keyboard size={14} className="shrink-0 text-blue-400" />
      <div className="min-w-0">
        <p className="text-xs font-semibold text-white">Allow Pasting</p>
        <p className="text-[11px] leading-snug text-white/70">{note}</p>
      </div>
    </div>
  );
}
