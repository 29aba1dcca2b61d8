import { Check, Keyboard } from "lucide-react";
import { KeyCaps } from "./KeyCaps";
import { BackButton, LinkButton, PrimaryButton, StepHeader, StepPage } from "./StepParts";

interface HotkeyStepProps {
  onBack: () => void;
  onNext: () => void;
}

export function HotkeyStep({ onBack, onNext }: HotkeyStepProps) {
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
        <KeyCaps keys={["Ctrl", "Space"]} />
        <LinkButton className="text-sm">Customize Hotkey</LinkButton>
      </div>
    </StepPage>
  );
}
