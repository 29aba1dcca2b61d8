import { ArrowRight } from "lucide-react";
import { useState } from "react";
import { useModel } from "../root/useModel";
import { cleanReplacement, type SettingsModel } from "../settings";
import { EMPTY_FROM_REFUSAL, ReplacementRow } from "./ReplacementRow";
import { TabSection } from "./TabSection";
import { focusRing, noteText, quietButton, refusalText, textField } from "./styles";

const REFUSAL_ID = "new-replacement-refusal";

/** The replacement rules in the order they apply, each editable, and a row that adds one. */
export function ReplacementRules({ settings }: { settings: SettingsModel }) {
  const { replacements } = useModel(settings);
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [refused, setRefused] = useState(false);

  const add = () => {
    const rule = cleanReplacement({ from, to });
    setRefused(rule === null);
    if (!rule) return;
    void settings.addReplacement(rule);
    setFrom("");
    setTo("");
  };
  const addOnEnter = (event: { key: string; preventDefault: () => void }) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    add();
  };

  const field = `${textField} ${focusRing} min-w-0 flex-1`;
  return (
    <TabSection
      title="Replacements"
      line="Words or phrases replaced in every transcript, whole words only, before polish."
    >
      {replacements.length === 0 ? (
        <p className={noteText}>No replacements yet.</p>
      ) : (
        <ol aria-label="Replacements" className="space-y-2">
          {replacements.map((rule, index) => (
            <ReplacementRow
              // By place: a row keeps its field while its words are typed.
              key={index}
              index={index}
              rule={rule}
              onEdit={(edited) => void settings.editReplacement(index, edited)}
              onRemove={() => void settings.removeReplacement(index)}
            />
          ))}
        </ol>
      )}

      <div className="flex items-center gap-2">
        <input
          type="text"
          aria-label="From"
          aria-invalid={refused}
          aria-describedby={refused ? REFUSAL_ID : undefined}
          placeholder="From"
          value={from}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => {
            setFrom(event.target.value);
            setRefused(false);
          }}
          onKeyDown={addOnEnter}
          className={field}
        />
        <ArrowRight size={16} aria-hidden className="shrink-0 text-white/40" />
        <input
          type="text"
          aria-label="To"
          placeholder="To"
          value={to}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => setTo(event.target.value)}
          onKeyDown={addOnEnter}
          className={field}
        />
        <button
          type="button"
          aria-label="Add replacement"
          onClick={add}
          className={`${quietButton} ${focusRing}`}
        >
          Add
        </button>
      </div>
      {refused && (
        <p id={REFUSAL_ID} role="alert" className={refusalText}>
          {EMPTY_FROM_REFUSAL}
        </p>
      )}
    </TabSection>
  );
}
