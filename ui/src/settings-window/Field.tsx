import type { ReactNode } from "react";
import { captionText, noteText } from "./styles";

interface FieldProps {
  label: string;
  /** The id of the control that the label names; without one the label is a heading. */
  htmlFor?: string;
  /** Shown at the right end of the label row (a slider's value). */
  value?: ReactNode;
  note?: string;
  children: ReactNode;
}

/** One setting: its label, the control and a short note under it. */
export function Field({ label, htmlFor, value, note, children }: FieldProps) {
  const caption = htmlFor ? (
    <label htmlFor={htmlFor} className={captionText}>
      {label}
    </label>
  ) : (
    <h3 className={captionText}>{label}</h3>
  );
  return (
    <section>
      <div className="mb-2 flex items-baseline justify-between gap-3">
        {caption}
        {value !== undefined && (
          <span className="text-sm font-medium text-white tabular-nums">{value}</span>
        )}
      </div>
      {children}
      {note && <p className={`mt-2 ${noteText}`}>{note}</p>}
    </section>
  );
}
