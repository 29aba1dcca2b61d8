import { AlertTriangle } from "lucide-react";
import { m } from "motion/react";
import { useEffect, useRef } from "react";
import { focusRing } from "./styles";

interface ClearDataDialogProps {
  onCancel: () => void;
  onConfirm: () => void;
}

/** "Clear All Data?": Cancel, Escape and a click on the backdrop close it. */
export function ClearDataDialog({ onCancel, onConfirm }: ClearDataDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    cancel.current?.focus();
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onCancel();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onCancel]);

  return (
    <div
      data-testid="clear-data-backdrop"
      className="absolute inset-0 z-40 flex items-center justify-center bg-black/60 p-6 backdrop-blur-sm"
      onClick={onCancel}
    >
      <m.div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="clear-data-title"
        aria-describedby="clear-data-text"
        initial={{ opacity: 0, scale: 0.95 }}
        animate={{ opacity: 1, scale: 1 }}
        transition={{ duration: 0.15 }}
        onClick={(event) => event.stopPropagation()}
        className="w-full max-w-[360px] rounded-2xl border border-white/10 bg-neutral-900 p-5 text-white"
      >
        <div className="flex items-start gap-3">
          <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-red-500/15 text-red-400">
            <AlertTriangle size={18} aria-hidden />
          </span>
          <div className="min-w-0">
            <h2 id="clear-data-title" className="text-base font-semibold">
              Clear All Data?
            </h2>
            <p id="clear-data-text" className="mt-1 text-sm text-white/60">
              This will delete your history and reset all settings. This action cannot be undone.
            </p>
          </div>
        </div>
        <div className="mt-5 flex justify-end gap-2">
          <button
            ref={cancel}
            type="button"
            onClick={onCancel}
            className={`rounded-lg bg-white/10 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-white/15 ${focusRing}`}
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={onConfirm}
            className={`rounded-lg bg-red-600 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-red-500 ${focusRing}`}
          >
            Clear All
          </button>
        </div>
      </m.div>
    </div>
  );
}
