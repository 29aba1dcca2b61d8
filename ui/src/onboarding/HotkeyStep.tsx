import { Check, Keyboard } from "lucide-react";
import { useState } from "react";
import { HotkeyRecorder, hotkeyModel, keyCaps } from "../hotkey";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { KeyCaps } from "./KeyCaps";
import { BackButton, LinkButton, PrimaryButton, StepHeader, StepPage } from "./StepParts";

interface HotkeyStepProps {
  settings: SettingsModel;
  onBack: () => void;
  onNext: () => void;
}

export function HotkeyStep({ settings, onBack, onNext }: HotkeyStepProps) {
  const { hotkey } = useModel(settings);
  const { active } = useModel(hotkeyModel);
  const [customizing, setCustomizing] = useState(false);
  return (
    <StepPage
      footer={
        <>
          <BackButton onClick={onBack} />
          <PrimaryButton onClick={onNext}>
            Looks Good <Check size={16} />
          </PrimaryButton>
        </>
      }
    >
      <StepHeader
        icon={<Keyboard size={26} />}
        title="Quick Access"
        line="Use this hotkey to start recording from anywhere."
      />
      <div className="flex flex-1 flex-col items-center justify-center gap-8">
        <KeyCaps keys={keyCaps(active ?? hotkey)} />
        {customizing ? (
          <div className="w-80">
            <HotkeyRecorder settings={settings} startCapturing />
          </div>
        ) : (
          <LinkButton className="text-sm" onClick={() => setCustomizing(true)}>
            Customize Hotkey
          </LinkButton>
        )}
      </div>
    </StepPage>
  );
}
