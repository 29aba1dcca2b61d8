import { ArrowRight, X } from "lucide-react";
import { useState } from "react";
import type { Replacement } from "../settings";
import { focusRing, iconButton, refusalText, textField } from "./styles";

export const EMPTY_FROM_REFUSAL = "Enter the words to replace.";

interface ReplacementRowProps {
  /** The rule's place in the list, from 0. */
  index: number;
  rule: Replacement;
  /** Takes an edited rule; one with nothing to replace is not passed on. */
  onEdit: (rule: Replacement) => void;
  onRemove: () => void;
}

/**
 * One rule, "from → to", editable in place: each change with something to replace is saved at
 * once; while the field is left empty the rule keeps its last words, and they come back when
 * the field loses the focus.
 */
export function ReplacementRow({ index, rule, onEdit, onRemove }: ReplacementRowProps) {
  // The words being typed, while a field of the row has the focus; otherwise the rule itself.
  const [draft, setDraft] = useState<Replacement | null>(null);
  const shown = draft ?? rule;
  const emptyFrom = shown.from.trim() === "";
  const place = index + 1;
  const refusalId = `replacement-${place}-refusal`;

  const change = (patch: Partial<Replacement>) => {
    const next = { ...shown, ...patch };
    setDraft(next);
    if (next.from.trim() !== "") onEdit(next);
  };

  const field = `${textField} ${focusRing} min-w-0 flex-1`;
  return (
    <li className="space-y-1">
      <div className="flex items-center gap-2">
        <input
          type="text"
          aria-label={`From, rule ${place}`}
          aria-invalid={emptyFrom}
          aria-describedby={emptyFrom ? refusalId : undefined}
          value={shown.from}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => change({ from: event.target.value })}
          onBlur={() => setDraft(null)}
          className={field}
        />
        <ArrowRight size={16} aria-hidden className="shrink-0 text-white/40" />
        <input
          type="text"
          aria-label={`To, rule ${place}`}
          value={shown.to}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => change({ to: event.target.value })}
          onBlur={() => setDraft(null)}
          className={field}
        />
        <button
          type="button"
          aria-label={`Remove rule for ${rule.from}`}
          onClick={onRemove}
          className={`${iconButton} ${focusRing} shrink-0 rounded-md`}
        >
          <X size={16} aria-hidden />
        </button>
      </div>
      {emptyFrom && (
        <p id={refusalId} role="alert" className={refusalText}>
          {EMPTY_FROM_REFUSAL}
        </p>
      )}
    </li>
  );
}
