import { ArrowRight, Mic, Play, Square } from "lucide-react";
import { focusRing } from "../api-key";
import { LevelBars } from "../overlay/LevelBars";
import type { LevelSignal } from "../overlay/levelSignal";
import { Pulsing } from "../overlay/Pulsing";
import { BackButton, PrimaryButton, StepHeader, StepPage } from "./StepParts";

interface HardwareStepProps {
  testing: boolean;
  level: LevelSignal;
  onToggleTest: () => void;
  onBack: () => void;
  onNext: () => void;
}

export function HardwareStep({ testing, level, onToggleTest, onBack, onNext }: HardwareStepProps) {
  return (
    <StepPage
      footer={
        <>
          <BackButton onClick={onBack} />
          <PrimaryButton onClick={onNext}>
            Everything's Working <ArrowRight size={16} />
          </PrimaryButton>
        </>
      }
    >
      <StepHeader
        icon={<Mic size={26} />}
        title="Test Your Mic"
        line="Let's make sure we can hear you clearly."
      />
      <div className="mt-8 flex flex-col items-center gap-6 rounded-2xl border border-white/10 bg-white/[0.03] px-6 py-7">
        <div className="w-full" data-testid="mic-test-meter">
          {/* The meter of the overlay, taller and wider-spaced for the card. */}
          <LevelBars
            level={level}
            barCount={30}
            isActive={testing}
            barWidth={4}
            gap={5}
            heightClassName="h-20"
          />
        </div>
        <button
          type="button"
          onClick={onToggleTest}
          className={`inline-flex h-10 items-center gap-2 rounded-xl px-5 text-sm font-medium ring-1 transition-colors ${focusRing} ${
            testing
              ? "bg-red-500/15 text-red-300 ring-red-400/40 hover:bg-red-500/25"
              : "bg-white/10 text-white ring-white/15 hover:bg-white/15"
          }`}
        >
          {testing ? (
            <>
              <Square size={14} fill="currentColor" /> Stop Testing
            </>
          ) : (
            <>
              <Play size={14} fill="currentColor" /> Test Microphone
            </>
          )}
        </button>
      </div>
      <p className="mt-5 text-center text-sm text-white/50">
        <Pulsing className="">
          {testing ? "Speak now to see the levels" : "Click the button to start the test"}
        </Pulsing>
      </p>
    </StepPage>
  );
}
