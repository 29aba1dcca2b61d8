import { ArrowRight, KeyRound, Loader2 } from "lucide-react";
import type { ReactNode } from "react";
import {
  ApiKeyField,
  focusRing,
  keyPlaceholder,
  ModelPicker,
  openExternal,
  ProviderButtons,
  providerHosts,
  sectionLabel,
  ServerAddressField,
  type ConnectStep,
} from "../api-key";
import { LocalModelsList, type LocalModels } from "../local-models";
import { useModel } from "../root/useModel";
import { LOCAL_PROVIDER, type SettingsModel } from "../settings";
import { LinkButton, PrimaryButton, StepHeader, StepPage } from "./StepParts";

interface ApiStepProps {
  settings: SettingsModel;
  /** The models shown under "On this computer". */
  localModels: LocalModels;
  connectStep: ConnectStep;
  /** A key store is on its way; the button does not act meanwhile. */
  connecting: boolean;
  onConnect: () => void;
}

export function ApiStep({
  settings,
  localModels,
  connectStep,
  connecting,
  onConnect,
}: ApiStepProps) {
  const provider = useModel(settings).apiProvider;
  const local = provider === LOCAL_PROVIDER;
  return (
    <StepPage
      footer={
        <PrimaryButton disabled={!connectStep.canConnect || connecting} onClick={onConnect}>
          Connect &amp; Continue
          {connecting ? <Loader2 size={16} className="animate-spin" /> : <ArrowRight size={16} />}
        </PrimaryButton>
      }
    >
      <StepHeader
        icon={<KeyRound size={26} />}
        title="Connect Intelligence"
        line={
          local
            ? "Choose your provider and download a model."
            : "Choose your provider and enter your API key."
        }
      />
      <div className="mt-5 flex flex-col gap-3">
        <Section label="API Provider">
          <ProviderButtons settings={settings} />
        </Section>
        {local && (
          <Section label="Model">
            <LocalModelsList settings={settings} models={localModels} compact />
          </Section>
        )}
        {provider === "custom" && (
          <Section label="Server Address" htmlFor="onboarding-server">
            <ServerAddressField settings={settings} id="onboarding-server" />
          </Section>
        )}
        {!local && (
          <Section label="STT Model" htmlFor="onboarding-model">
            <ModelPicker settings={settings} variant="onboarding" id="onboarding-model" />
          </Section>
        )}
        {!local && (
          <Section label="API Key" htmlFor="onboarding-key">
            <ApiKeyField
              id="onboarding-key"
              value={connectStep.keyInput}
              onChange={connectStep.setKeyInput}
              visible={connectStep.keyVisible}
              onToggleVisible={connectStep.toggleKeyVisible}
              placeholder={keyPlaceholder(provider, "onboarding")}
              onEnter={onConnect}
            />
            <KeyHelp provider={provider} onOpenGuide={connectStep.openGuide} />
          </Section>
        )}
        {connectStep.problem && (
          <p
            role="alert"
            data-testid="connect-problem"
            className="rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-xs leading-snug text-red-300"
          >
            {connectStep.problem}
          </p>
        )}
      </div>
    </StepPage>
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
    <div>
      {htmlFor ? (
        <label htmlFor={htmlFor} className={sectionLabel}>
          {label}
        </label>
      ) : (
        <span className={sectionLabel}>{label}</span>
      )}
      {children}
    </div>
  );
}

function KeyHelp({ provider, onOpenGuide }: { provider: string; onOpenGuide: () => void }) {
  const keysPage = providerHosts().openaiKeysPage;
  return (
    <p className="mt-2 text-xs text-white/50">
      Don't have a key?{" "}
      {provider === "groq" ? (
        <LinkButton className="text-xs" onClick={onOpenGuide}>
          How to get one →
        </LinkButton>
      ) : provider === "openai" ? (
        <a
          href={keysPage}
          target="_blank"
          rel="noreferrer"
          onClick={(event) => {
            event.preventDefault();
            void openExternal(keysPage);
          }}
          className={`rounded font-medium text-blue-300 transition-colors hover:text-blue-200 hover:underline ${focusRing}`}
        >
          Get one from OpenAI
        </a>
      ) : (
        "Configure your local endpoint in Settings later."
      )}
    </p>
  );
}
