import { useModel } from "../root/useModel";
import { LOCAL_PROVIDER, type SettingsModel } from "../settings";
import {
  defaultModelFor,
  LOCAL_PROVIDER_LINE,
  PROVIDER_BUTTONS,
  type ProviderChoice,
} from "./providerChoices";
import { focusRing } from "./styles";

export interface ProviderButtonsProps {
  settings: SettingsModel;
}

/**
 * Writes the provider, then its default model, even when the provider was already selected.
 * "On this computer" keeps the speech model of the others: its model is `localModel`.
 */
export async function chooseProvider(
  settings: SettingsModel,
  provider: ProviderChoice,
): Promise<void> {
  await settings.setSetting("apiProvider", provider);
  if (provider !== LOCAL_PROVIDER) await settings.setSetting("sttModel", defaultModelFor(provider));
}

/**
 * "Groq", "OpenAI", "Custom" and "On this computer" side by side, the selected one highlighted;
 * under "On this computer" one line says what it means.
 */
export function ProviderButtons({ settings }: ProviderButtonsProps) {
  const selected = useModel(settings).apiProvider;
  return (
    <div>
      <Choices settings={settings} selected={selected} />
      {selected === LOCAL_PROVIDER && (
        <p data-testid="local-provider-line" className="mt-2 text-xs leading-snug text-white/55">
          {LOCAL_PROVIDER_LINE}
        </p>
      )}
    </div>
  );
}

function Choices({ settings, selected }: { settings: SettingsModel; selected: string }) {
  return (
    <div role="radiogroup" aria-label="API Provider" className="grid grid-cols-4 gap-2">
      {PROVIDER_BUTTONS.map(({ id, name, caption }) => {
        const active = id === selected;
        return (
          <button
            key={id}
            type="button"
            role="radio"
            aria-checked={active}
            data-provider={id}
            onClick={() => void chooseProvider(settings, id)}
            className={`flex flex-col items-center justify-center gap-0.5 rounded-xl border px-2 py-3 text-center transition-colors ${focusRing} ${
              active
                ? "border-blue-400/70 bg-blue-500/15 text-white"
                : "border-white/10 bg-white/5 text-white/70 hover:border-white/20 hover:bg-white/10 hover:text-white"
            }`}
          >
            <span className="text-sm leading-tight font-semibold">{name}</span>
            <span className={`text-[11px] ${active ? "text-blue-200/80" : "text-white/40"}`}>
              {caption}
            </span>
          </button>
        );
      })}
    </div>
  );
}
