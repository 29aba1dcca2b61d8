import type { ButtonHTMLAttributes } from "react";
import { focusRing } from "../api-key/styles";

type Tone = "primary" | "plain" | "danger" | "confirm";

const TONES: Record<Tone, string> = {
  primary: "border-blue-400/50 bg-blue-500/15 text-blue-100 hover:bg-blue-500/25",
  plain: "border-white/10 bg-white/5 text-white/75 hover:bg-white/10 hover:text-white",
  danger: "border-white/10 bg-white/5 text-white/60 hover:border-red-400/50 hover:text-red-200",
  confirm: "border-red-400/60 bg-red-500/25 text-red-100 hover:bg-red-500/35",
};

/** A small button of a model's row. */
export function ModelButton({
  tone = "plain",
  className = "",
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { tone?: Tone }) {
  return (
    <button
      type="button"
      {...rest}
      className={`shrink-0 rounded-lg border px-2.5 py-1 text-xs font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-40 ${focusRing} ${TONES[tone]} ${className}`}
    />
  );
}
