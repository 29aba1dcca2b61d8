import { Copy } from "lucide-react";
import { m } from "motion/react";

/**
 * Shown for a moment when delivery took a detour: the text could not be typed and went to the
 * clipboard instead, or polish failed and the transcript was delivered as spoken.
 */
export function DeliveryNotice({ note, title = "Paste Failed" }: { note: string; title?: string }) {
  return (
    <m.div
      role="status"
      initial={{ opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0, y: 8 }}
      className="pointer-events-none absolute bottom-1.5 left-1/2 flex max-w-[92%] -translate-x-1/2 items-center gap-2 rounded-xl border border-white/10 bg-neutral-900/95 px-3 py-1.5 shadow-lg"
    >
      <Copy size={14} className="shrink-0 text-amber-400" />
      <div className="min-w-0">
        <p className="text-xs font-semibold text-white">{title}</p>
        <p className="truncate text-[11px] text-white/60">{note}</p>
      </div>
    </m.div>
  );
}
