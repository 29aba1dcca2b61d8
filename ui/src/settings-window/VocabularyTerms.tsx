import { X } from "lucide-react";
import { useState } from "react";
import { VOCABULARY_HINT_LIMIT, vocabularyHint } from "../dictation/vocabularyHint";
import { useModel } from "../root/useModel";
import { termRefusal, type SettingsModel } from "../settings";
import { TabSection } from "./TabSection";
import { focusRing, iconButton, noteText, quietButton, refusalText, textField } from "./styles";

const REFUSAL_ID = "vocabulary-term-refusal";

/** How many of the last terms the hint leaves out, in words; null when all fit. */
function leftOutLine(count: number): string | null {
  if (count <= 0) return null;
  const which = count === 1 ? "The last term does not" : `The last ${count} terms do not`;
  return `${which} fit into the hint sent with each recording (about ${VOCABULARY_HINT_LIMIT} characters).`;
}

/** The vocabulary: a field that adds a term (or says why not) and the terms, each removable. */
export function VocabularyTerms({ settings }: { settings: SettingsModel }) {
  const { vocabulary } = useModel(settings);
  const [draft, setDraft] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const leftOut = leftOutLine(vocabulary.length - vocabularyHint(vocabulary).fitted);

  const add = () => {
    const reason = termRefusal(draft, vocabulary);
    setRefusal(reason);
    if (reason) return;
    void settings.addVocabularyTerm(draft);
    setDraft("");
  };

  return (
    <TabSection
      title="Terms"
      line="Names and terms the speech service should spell exactly as you write them."
    >
      <div className="flex gap-2">
        <input
          type="text"
          aria-label="New term"
          aria-invalid={refusal !== null}
          aria-describedby={refusal ? REFUSAL_ID : undefined}
          value={draft}
          placeholder="Add a name or term"
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => {
            setDraft(event.target.value);
            setRefusal(null);
          }}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            add();
          }}
          className={`${textField} ${focusRing} min-w-0 flex-1`}
        />
        <button
          type="button"
          aria-label="Add term"
          onClick={add}
          className={`${quietButton} ${focusRing}`}
        >
          Add
        </button>
      </div>
      {refusal && (
        <p id={REFUSAL_ID} role="alert" className={refusalText}>
          {refusal}
        </p>
      )}

      {vocabulary.length === 0 ? (
        <p className={noteText}>No terms yet.</p>
      ) : (
        <ul aria-label="Terms" className="flex flex-wrap gap-2">
          {vocabulary.map((term) => (
            <li
              key={term}
              className="inline-flex max-w-full items-center gap-1 rounded-full border border-white/10 bg-white/[0.05] py-1 pr-1 pl-3 text-sm text-white/90"
            >
              <span className="min-w-0 truncate">{term}</span>
              <button
                type="button"
                aria-label={`Remove ${term}`}
                onClick={() => void settings.removeVocabularyTerm(term)}
                className={`${iconButton} ${focusRing} rounded-full`}
              >
                <X size={14} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      {leftOut && <p className={noteText}>{leftOut}</p>}
    </TabSection>
  );
}
