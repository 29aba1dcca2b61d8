import { focusRing, textField } from "./styles";

export interface ApiKeyFieldProps {
  value: string;
  onChange: (value: string) => void;
  visible: boolean;
  onToggleVisible: () => void;
  placeholder: string;
  /** Given: a "Save" button beside the field (the settings). Absent: the field alone (the wizard). */
  onSave?: () => void;
  /** Enter in the field; the settings save with it. */
  onEnter?: () => void;
  id?: string;
}

/** A password field with "Show"/"Hide" inside it and, in the settings, "Save" beside it. */
export function ApiKeyField({
  value,
  onChange,
  visible,
  onToggleVisible,
  placeholder,
  onSave,
  onEnter,
  id,
}: ApiKeyFieldProps) {
  return (
    <div className="flex gap-2">
      <div className="relative min-w-0 flex-1">
        <input
          id={id}
          type={visible ? "text" : "password"}
          aria-label="API Key"
          value={value}
          placeholder={placeholder}
          spellCheck={false}
          autoComplete="off"
          autoCapitalize="off"
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && onEnter) {
              event.preventDefault();
              onEnter();
            }
          }}
          className={`${textField} ${focusRing} pr-16 font-mono`}
        />
        <button
          type="button"
          onClick={onToggleVisible}
          aria-pressed={visible}
          className={`absolute top-1/2 right-1.5 -translate-y-1/2 rounded-md px-2 py-1 text-xs font-medium text-white/50 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
        >
          {visible ? "Hide" : "Show"}
        </button>
      </div>
      {onSave && (
        <button
          type="button"
          onClick={onSave}
          className={`shrink-0 rounded-lg bg-blue-500 px-4 text-sm font-medium text-white transition-colors hover:bg-blue-400 ${focusRing}`}
        >
          Save
        </button>
      )}
    </div>
  );
}
