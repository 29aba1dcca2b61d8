import { Fragment } from "react";
import { keyCaps } from "./keyboardAccelerator";

interface KeyCapsProps {
  hotkey: string;
  size?: "small" | "large";
}

/** The parts of a hotkey as key caps with "+" between them. */
export function KeyCaps({ hotkey, size = "large" }: KeyCapsProps) {
  const cap =
    size === "large"
      ? "min-w-12 rounded-xl border border-white/15 bg-white/10 px-4 py-2.5 text-lg font-semibold shadow-[0_3px_0_rgba(255,255,255,0.12)]"
      : "min-w-7 rounded-md border border-white/15 bg-white/10 px-2 py-0.5 text-xs font-semibold";
  return (
    <span data-testid="key-caps" className="flex items-center gap-2 text-white">
      {keyCaps(hotkey).map((part, index) => (
        <Fragment key={`${index}-${part}`}>
          {index > 0 && <span className="text-white/40">+</span>}
          <kbd className={`text-center font-sans ${cap}`}>{part}</kbd>
        </Fragment>
      ))}
    </span>
  );
}
