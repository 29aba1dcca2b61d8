import { AnimatePresence, m } from "motion/react";
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { ApiKeyGuideDialog, storedKeyOf, useConnectStep } from "../api-key";
import { appWindow } from "../bridge";
import type { DictationController } from "../dictation/DictationController";
import { useLocalModels } from "../local-models";
import { useModel } from "../root/useModel";
import { LOCAL_PROVIDER, type SettingsModel } from "../settings";
import { ApiStep } from "./ApiStep";
import { FinishStep } from "./FinishStep";
import { HardwareStep } from "./HardwareStep";
import { HotkeyStep } from "./HotkeyStep";
import { LAST_STEP, ONBOARDING_STEPS, progressOf } from "./steps";
import { useMicTest } from "./useMicTest";
import { WelcomeStep } from "./WelcomeStep";

export interface OnboardingWizardProps {
  settings: SettingsModel;
  /** The dictation, for the hotkey step's try of the hotkey. */
  controller?: DictationController;
}

// Pressing on the wizard's surface, away from the controls, moves the window.
function startDragging(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if ((event.target as Element).closest("button, a, input, select, textarea, label")) return;
  appWindow.startDragging().catch((error: unknown) => console.error("Failed to drag:", error));
}

/**
 * The first-run wizard: provider and key, a microphone test, the hotkey, and the finish that
 * hands the window to the overlay. Every choice is stored as it is made; the wizard itself
 * starts at the first step each time it is shown.
 */
export function OnboardingWizard({ settings, controller }: OnboardingWizardProps) {
  const { apiProvider, audioDevice } = useModel(settings);
  const [stepIndex, setStepIndex] = useState(0);
  const current = useRef(0);
  const moving = useRef(false);
  const mic = useMicTest(audioDevice);
  // Read while the provider step shows "On this computer".
  const localModels = useLocalModels(settings, apiProvider === LOCAL_PROVIDER && stepIndex === 1);
  const connectStep = useConnectStep(settings, localModels);
  const [connecting, setConnecting] = useState(false);

  // The key field shows the selected provider's stored key, so that a wizard shown again (after
  // a restart or "Clear All Data") can go on without typing a key that is already kept.
  const { setKeyInput } = connectStep;
  useEffect(() => {
    setKeyInput(storedKeyOf(settings.getState(), apiProvider));
  }, [settings, apiProvider, setKeyInput]);

  // Moves from step `from` by `delta`, stopping a running microphone test first. A click on a
  // step that is already sliding out does nothing.
  const go = useCallback(
    async (from: number, delta: 1 | -1) => {
      if (from !== current.current || moving.current) return;
      moving.current = true;
      try {
        await mic.stop();
        const next = Math.min(LAST_STEP, Math.max(0, from + delta));
        current.current = next;
        setStepIndex(next);
      } finally {
        moving.current = false;
      }
    },
    [mic.stop],
  );

  const connect = async () => {
    if (!connectStep.canConnect || connecting || current.current !== 1) return;
    setConnecting(true);
    const stored = await connectStep.connect();
    setConnecting(false);
    if (stored) await go(1, 1);
  };

  const finish = () => void settings.completeOnboarding();

  const step = ONBOARDING_STEPS[stepIndex]!;
  return (
    <div
      data-testid="onboarding"
      data-step={step.id}
      className="relative flex h-full w-full flex-col overflow-hidden rounded-2xl border border-white/10 bg-neutral-950 text-white select-none"
      onMouseDown={startDragging}
    >
      <ProgressBar stepIndex={stepIndex} />
      <div className="relative min-h-0 flex-1">
        <AnimatePresence initial={false}>
          <m.section
            key={step.id}
            aria-label={`Step ${stepIndex + 1} of ${ONBOARDING_STEPS.length}`}
            className="absolute inset-0"
            initial={{ x: 48, opacity: 0 }}
            animate={{ x: 0, opacity: 1 }}
            exit={{ x: -48, opacity: 0 }}
            transition={{ duration: 0.25, ease: "easeOut" }}
          >
            {step.id === "welcome" && <WelcomeStep onNext={() => void go(0, 1)} />}
            {step.id === "api" && (
              <ApiStep
                settings={settings}
                localModels={localModels}
                connectStep={connectStep}
                connecting={connecting}
                onConnect={() => void connect()}
              />
            )}
            {step.id === "hardware" && (
              <HardwareStep
                testing={mic.testing}
                level={mic.level}
                onToggleTest={() => {
                  if (current.current === 2 && !moving.current) void mic.toggle();
                }}
                onBack={() => void go(2, -1)}
                onNext={() => void go(2, 1)}
              />
            )}
            {step.id === "hotkey" && (
              <HotkeyStep
                settings={settings}
                controller={controller}
                onBack={() => void go(3, -1)}
                onNext={() => void go(3, 1)}
              />
            )}
            {step.id === "finish" && <FinishStep settings={settings} onFinish={finish} />}
          </m.section>
        </AnimatePresence>
      </div>
      <ApiKeyGuideDialog
        isOpen={connectStep.guideOpen}
        onClose={connectStep.closeGuide}
        provider={apiProvider}
      />
    </div>
  );
}

/** A thin bar across the top, filled to the share of the steps reached; it glides. */
function ProgressBar({ stepIndex }: { stepIndex: number }) {
  const share = progressOf(stepIndex);
  return (
    <div
      role="progressbar"
      aria-label="Setup progress"
      aria-valuemin={1}
      aria-valuemax={ONBOARDING_STEPS.length}
      aria-valuenow={stepIndex + 1}
      className="h-1 w-full shrink-0 bg-white/5"
    >
      <m.div
        data-testid="onboarding-progress"
        data-share={share}
        className="h-full w-full origin-left bg-linear-to-r from-purple-500 to-blue-500"
        initial={false}
        animate={{ scaleX: share }}
        transition={{ duration: 0.4, ease: "easeOut" }}
      />
    </div>
  );
}
