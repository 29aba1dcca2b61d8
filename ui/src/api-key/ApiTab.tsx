import type { ReactNode } from "react";
import { LocalModelsList, useLocalModels } from "../local-models";
import { useModel } from "../root/useModel";
import { LOCAL_PROVIDER, type SettingsModel } from "../settings";
import { ApiKeyField } from "./ApiKeyField";
import { ApiKeyGuideDialog } from "./ApiKeyGuideDialog";
import { modelMissingSentence } from "./connectionTest";
import { PlainKeyConsent, PolishModelField, ServerAddressField } from "./CustomServerFields";
import { ModelPicker } from "./ModelPicker";
import { keyPlaceholder } from "./providerChoices";
import { ProviderButtons } from "./ProviderButtons";
import { sectionLabel, focusRing } from "./styles";
import { TestConnectionButton } from "./TestConnectionButton";
import { useApiKeyForm, type ApiKeyFormHandle } from "./useApiKeyForm";

export interface ApiTabProps {
  settings: SettingsModel;
  /**
   * The tab's state when the settings view keeps it across tab switches (from useApiKeyForm
   * in the view). Without it the tab holds its own, refilled each time the tab is shown.
   */
  keyForm?: ApiKeyFormHandle;
}

/** The settings window's "api" tab: provider, model, key save and connection test. */
export function ApiTab({ settings, keyForm }: ApiTabProps) {
  return keyForm ? (
    <ApiTabContent settings={settings} handle={keyForm} />
  ) : (
    <ApiTabOwnState settings={settings} />
  );
}

function ApiTabOwnState({ settings }: { settings: SettingsModel }) {
  const handle = useApiKeyForm(settings);
  return <ApiTabContent settings={settings} handle={handle} />;
}

function ApiTabContent({
  settings,
  handle,
}: {
  settings: SettingsModel;
  handle: ApiKeyFormHandle;
}) {
  const { state, form } = handle;
  const { apiProvider: provider, sttModel, customApiKey } = useModel(settings);
  const custom = provider === "custom";
  if (provider === LOCAL_PROVIDER) {
    return (
      <div className="space-y-6">
        <Section label="API Provider">
          <ProviderButtons settings={settings} />
        </Section>
        <LocalModelsSection settings={settings} />
      </div>
    );
  }
  return (
    <div className="space-y-6">
      <Section label="API Provider">
        <ProviderButtons settings={settings} />
      </Section>
      {custom && (
        <Section label="Server Address" htmlFor="api-tab-server">
          <ServerAddressField settings={settings} id="api-tab-server" />
        </Section>
      )}
      <Section label="STT Model" htmlFor="api-tab-model">
        <ModelPicker settings={settings} variant="settings" id="api-tab-model" />
      </Section>
      {custom && (
        <Section label="Polish Model" htmlFor="api-tab-polish-model">
          <PolishModelField settings={settings} id="api-tab-polish-model" />
        </Section>
      )}
      <Section label="API Key" htmlFor="api-tab-key">
        <ApiKeyField
          id="api-tab-key"
          value={state.keyInput}
          onChange={form.setKeyInput}
          visible={state.keyVisible}
          onToggleVisible={form.toggleKeyVisible}
          placeholder={keyPlaceholder(provider, "settings")}
          onSave={() => void form.save()}
          onEnter={() => void form.save()}
        />
        {custom && (
          <PlainKeyConsent
            settings={settings}
            hasKey={state.keyInput !== "" || Boolean(customApiKey)}
          />
        )}
        <div className="mt-3">
          <TestConnectionButton
            testing={state.keyTesting}
            status={state.keyStatus}
            disabled={state.keyTesting || state.keyInput === ""}
            onClick={() => void form.test()}
          />
          {state.keyStatus === "model-missing" && (
            <p role="alert" className="mt-2 text-xs leading-snug text-amber-300">
              {modelMissingSentence(sttModel)}
            </p>
          )}
          {state.refusal && (
            <p
              role="alert"
              data-testid="server-refusal"
              className="mt-2 text-xs leading-snug text-red-300"
            >
              {state.refusal}
            </p>
          )}
        </div>
        {provider === "groq" && (
          <p className="mt-3 text-xs text-white/50">
            Need a key?{" "}
            <button
              type="button"
              onClick={form.openGuide}
              className={`rounded font-medium text-blue-300 hover:text-blue-200 hover:underline ${focusRing}`}
            >
              Learn how to get one →
            </button>
          </p>
        )}
      </Section>
      <ApiKeyGuideDialog isOpen={state.guideOpen} onClose={form.closeGuide} provider={provider} />
    </div>
  );
}

/** The models of "On this computer", read anew each time the section appears. */
function LocalModelsSection({ settings }: { settings: SettingsModel }) {
  const models = useLocalModels(settings);
  return (
    <Section label="Models">
      <LocalModelsList settings={settings} models={models} />
    </Section>
  );
}

function Section({
  label,
  htmlFor,
  children,
}: {
  label: string;
  htmlFor?: string;
  children: ReactNode;
}) {
  return (
    <section>
      {htmlFor ? (
        <label htmlFor={htmlFor} className={sectionLabel}>
          {label}
        </label>
      ) : (
        <h3 className={sectionLabel}>{label}</h3>
      )}
      {children}
    </section>
  );
}
