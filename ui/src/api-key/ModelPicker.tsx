import { useModel } from "../root/useModel";
import { isProviderId, type SettingsModel } from "../settings";
import {
  CUSTOM_MODEL_PLACEHOLDER,
  MODEL_NOTES,
  modelOptions,
  type KeyFormVariant,
} from "./providerChoices";
import { SelectField } from "./SelectField";
import { focusRing, textField } from "./styles";

export interface ModelPickerProps {
  settings: SettingsModel;
  variant: KeyFormVariant;
  /** The provider's note under the control; shown by default in the settings only. */
  showNote?: boolean;
  /** Id of the control, for a label outside. */
  id?: string;
}

/** The speech-to-text model: a drop-down for Groq and OpenAI, a text field for "custom". */
export function ModelPicker({
  settings,
  variant,
  showNote = variant === "settings",
  id,
}: ModelPickerProps) {
  const { apiProvider, sttModel } = useModel(settings);
  const options = modelOptions(apiProvider, variant);
  const write = (value: string) => void settings.setSetting("sttModel", value);
  return (
    <div>
      {options ? (
        <SelectField
          id={id}
          ariaLabel="STT Model"
          value={sttModel}
          options={options}
          onChange={write}
        />
      ) : (
        <input
          id={id}
          type="text"
          aria-label="STT Model"
          spellCheck={false}
          autoComplete="off"
          value={sttModel}
          placeholder={CUSTOM_MODEL_PLACEHOLDER[variant]}
          onChange={(event) => write(event.target.value)}
          className={`${textField} ${focusRing}`}
        />
      )}
      {showNote && isProviderId(apiProvider) && (
        <p className="mt-2 text-xs leading-snug text-white/45">{MODEL_NOTES[apiProvider]}</p>
      )}
    </div>
  );
}
