import { Fragment } from "react";

/** A key combination drawn as key caps joined by "+", e.g. ["Ctrl", "Space"]. */
export function KeyCaps({ keys }: { keys: readonly string[] }) {
  return (
    <div className="flex items-center justify-center gap-3" aria-label={keys.join("+")}>
      {keys.map((key, index) => (
        <Fragment key={key}>
          {index > 0 && (
            <span aria-hidden className="text-xl font-medium text-white/40">
              +
            </span>
          )}
          <kbd className="min-w-16 rounded-xl border border-white/15 border-b-4 border-b-white/20 bg-white/[0.07] px-5 py-3 text-center font-sans text-lg font-semibold text-white">
            {key}
          </kbd>
        </Fragment>
      ))}
    </div>
  );
}
