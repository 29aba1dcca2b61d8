import { Check, Keyboard } from "lucide-react";
import { useEffect, useState } from "react";
import type { DictationController, TestDictation } from "../dictation/DictationController";
import { HotkeyRecorder, hotkeyModel, keyCaps } from "../hotkey";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { KeyCaps } from "./KeyCaps";
import { BackButton, LinkButton, PrimaryButton, StepHeader, StepPage } from "./StepParts";

interface HotkeyStepProps {
  settings: SettingsModel;
  controller?: DictationController | undefined;
  onBack: () => void;
  onNext: () => void;
}

export function HotkeyStep({ settings, controller, onBack, onNext }: HotkeyStepProps) {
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
        {controller && <HotkeyTry controller={controller} />}
      </div>
    </StepPage>
  );
}

const TRY_LINES: Record<TestDictation["stage"], string> = {
  recording: "Recording… press the hotkey again to stop.",
  transcribing: "Transcribing…",
  done: "",
  failed: "",
};

/** Try the hotkey here: what is said is shown on this page, not pasted anywhere. */
function HotkeyTry({ controller }: { controller: DictationController }) {
  const { testDictation } = useModel(controller);
  useEffect(() => {
    controller.setHotkeyTry(true);
    return () => controller.setHotkeyTry(false);
  }, [controller]);
  const stage = testDictation?.stage;
  return (
    <div
      data-testid="hotkey-try"
      className="w-80 rounded-xl border border-white/10 bg-white/5 px-4 py-3 text-center text-sm"
    >
      {!testDictation && (
        <p className="text-white/60">Try it: press the hotkey and say something.</p>
      )}
      {stage === "recording" && <p className="font-medium text-red-400">{TRY_LINES.recording}</p>}
      {stage === "transcribing" && <p className="text-purple-300">{TRY_LINES.transcribing}</p>}
      {stage === "done" && (
        <>
          <p className="text-xs text-white/50">You said:</p>
          <p className="font-medium break-words text-white">{testDictation?.text}</p>
        </>
      )}
      {stage === "failed" && <p className="text-red-400">{testDictation?.text}</p>}
    </div>
  );
}
