import { useModel } from "../root/useModel";
import type { ProviderId, SettingsModel } from "../settings";
import { defaultModelFor, PROVIDER_BUTTONS } from "./providerChoices";
import { focusRing } from "./styles";

export interface ProviderButtonsProps {
  settings: SettingsModel;
}

/** Writes the provider, then its default model, even when the provider was already selected. */
export async function chooseProvider(settings: SettingsModel, provider: ProviderId): Promise<void> {
  await settings.setSetting("apiProvider", provider);
  await settings.setSetting("sttModel", defaultModelFor(provider));
}

/** "Groq", "OpenAI" and "Custom" side by side, the selected one highlighted. */
export function ProviderButtons({ settings }: ProviderButtonsProps) {
  const selected = useModel(settings).apiProvider;
  return (
    <div role="radiogroup" aria-label="API Provider" className="grid grid-cols-3 gap-2">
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
            className={`flex flex-col items-center gap-0.5 rounded-xl border px-3 py-3 transition-colors ${focusRing} ${
              active
                ? "border-blue-400/70 bg-blue-500/15 text-white"
                : "border-white/10 bg-white/5 text-white/70 hover:border-white/20 hover:bg-white/10 hover:text-white"
            }`}
          >
            <span className="text-sm font-semibold">{name}</span>
            <span className={`text-[11px] ${active ? "text-blue-200/80" : "text-white/40"}`}>
              {caption}
            </span>
          </button>
        );
      })}
    </div>
  );
}
