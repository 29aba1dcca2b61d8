import { Plus, X } from "lucide-react";
import { SelectField } from "../api-key";
import { useModel } from "../root/useModel";
import { isPasteMethod, sameProgram, type PasteTarget, type SettingsModel } from "../settings";
import { PASTE_METHOD_CHOICES } from "./choices";
import { captionText, focusRing, iconButton, noteText, panel, quietButton } from "./styles";

// A program's own choice names a method: "automatic" is what a program without one gets.
const OWN_CHOICES = PASTE_METHOD_CHOICES.filter((choice) => choice.value !== "automatic");

interface ProgramPasteMethodsProps {
  settings: SettingsModel;
  /** The program the last dictation went to, offered to be added with one click. */
  pasteTarget: PasteTarget | null;
}

/** The programs that paste with keys of their own instead of "Paste with", and how. */
export function ProgramPasteMethods({ settings, pasteTarget }: ProgramPasteMethodsProps) {
  const { programPasteMethods: programs } = useModel(settings);
  const offered =
    pasteTarget && !programs.some(({ program }) => sameProgram(program, pasteTarget.program))
      ? pasteTarget
      : null;

  return (
    <section aria-labelledby="program-paste-methods" className="space-y-2">
      <h4 id="program-paste-methods" className={captionText}>
        Programs with their own paste keys
      </h4>
      {programs.length === 0 ? (
        <p className={noteText}>
          None yet: every program pastes as “Paste with” says. Dictate into a program, then add it
          here.
        </p>
      ) : (
        <ul
          aria-label="Programs with their own paste keys"
          className={`${panel} divide-y divide-white/10`}
        >
          {programs.map(({ program, method }) => (
            <li key={program} className="flex items-center gap-3 px-4 py-2">
              <span className="min-w-0 flex-1 truncate text-sm text-white" title={program}>
                {program}
              </span>
              <div className="w-44 shrink-0">
                <SelectField
                  ariaLabel={`Paste into ${program} with`}
                  value={method}
                  options={OWN_CHOICES}
                  onChange={(chosen) => {
                    if (isPasteMethod(chosen)) void settings.setProgramPasteMethod(program, chosen);
                  }}
                />
              </div>
              <button
                type="button"
                aria-label={`Remove ${program}`}
                onClick={() => void settings.removeProgramPasteMethod(program)}
                className={`${iconButton} ${focusRing} shrink-0 rounded-md`}
              >
                <X size={16} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      {offered && (
        <div className="flex items-center gap-3">
          <button
            type="button"
            onClick={() => void settings.setProgramPasteMethod(offered.program, ownMethod(offered))}
            className={`${quietButton} ${focusRing} flex items-center gap-2`}
          >
            <Plus size={16} aria-hidden />
            Add {offered.program}
          </button>
          <p className={noteText}>The last dictation went there.</p>
        </div>
      )}
    </section>
  );
}

/** The method the program was last pasted into with, as a choice of its own. */
const ownMethod = ({ method }: PasteTarget) => (method === "automatic" ? "control-v" : method);
