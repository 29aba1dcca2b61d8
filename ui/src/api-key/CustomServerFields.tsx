import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { checkServerAddress, DEFAULT_SERVER_URL, keyWouldTravelUnencrypted } from "./serverAddress";
import { focusRing, textField } from "./styles";

interface FieldProps {
  settings: SettingsModel;
  id: string;
}

/** The custom server's address, written on every keystroke; one sentence when it is not one. */
export function ServerAddressField({ settings, id }: FieldProps) {
  const { customServerUrl } = useModel(settings);
  const check = checkServerAddress(customServerUrl.trim());
  return (
    <div>
      <input
        id={id}
        type="url"
        aria-label="Server Address"
        aria-invalid={!check.ok}
        spellCheck={false}
        autoComplete="off"
        autoCapitalize="off"
        value={customServerUrl}
        placeholder={DEFAULT_SERVER_URL}
        onChange={(event) => void settings.setSetting("customServerUrl", event.target.value)}
        className={`${textField} ${focusRing} font-mono ${check.ok ? "" : "border-red-500/60"}`}
      />
      {check.ok ? (
        <p className="mt-2 text-xs leading-snug text-white/45">
          The OpenAI-compatible address of your server, the part before /audio/transcriptions.
        </p>
      ) : (
        <p
          role="alert"
          data-testid="server-address-problem"
          className="mt-2 text-xs leading-snug text-red-300"
        >
          {check.problem}
        </p>
      )}
    </div>
  );
}

/** The chat model that polishes on the custom server. */
export function PolishModelField({ settings, id }: FieldProps) {
  const { customPolishModel } = useModel(settings);
  return (
    <div>
      <input
        id={id}
        type="text"
        aria-label="Polish Model"
        spellCheck={false}
        autoComplete="off"
        value={customPolishModel}
        placeholder="e.g. llama3"
        onChange={(event) => void settings.setSetting("customPolishModel", event.target.value)}
        className={`${textField} ${focusRing}`}
      />
      <p className="mt-2 text-xs leading-snug text-white/45">
        The chat model on your server that AI Polish uses.
      </p>
    </div>
  );
}

/**
 * Shown when a key would go over plain http to another computer: the leave to send it, stored
 * for this one address. Without it the core refuses to send the key there.
 */
export function PlainKeyConsent({
  settings,
  hasKey,
}: {
  settings: SettingsModel;
  hasKey: boolean;
}) {
  const { customServerUrl, customPlainKeyAllowedFor } = useModel(settings);
  const address = customServerUrl.trim();
  if (!hasKey || !keyWouldTravelUnencrypted(address)) return null;
  const allowed = customPlainKeyAllowedFor === address;
  return (
    <label className="mt-3 flex cursor-pointer items-start gap-2 rounded-lg border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-xs leading-snug text-amber-200">
      <input
        type="checkbox"
        data-testid="plain-key-consent"
        checked={allowed}
        onChange={(event) =>
          void settings.setSetting("customPlainKeyAllowedFor", event.target.checked ? address : "")
        }
        className={`mt-0.5 accent-amber-400 ${focusRing}`}
      />
      <span>
        Send my API key to this server without encryption. This address uses http:// and is not this
        computer, so others on the network could read the key.
      </span>
    </label>
  );
}
