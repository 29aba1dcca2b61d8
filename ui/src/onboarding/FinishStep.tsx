import { Zap } from "lucide-react";
import { hotkeyModel } from "../hotkey";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { PrimaryButton, StepPage } from "./StepParts";

/** The wizard's last page: names the hotkey in force, as the core holds it. */
export function FinishStep({
  settings,
  onFinish,
}: {
  settings: SettingsModel;
  onFinish: () => void;
}) {
  const { hotkey } = useModel(settings);
  const { active } = useModel(hotkeyModel);
  return (
    <StepPage
      footer={
        <PrimaryButton onClick={onFinish} className="h-13 text-base">
          Start Using Sonorix
        </PrimaryButton>
      }
    >
      <div className="flex flex-1 flex-col items-center justify-center text-center">
        <div className="relative mb-8 flex h-24 w-24 items-center justify-center">
          <div
            aria-hidden
            className="pointer-events-none absolute -inset-8 rounded-full bg-[radial-gradient(closest-side,rgba(250,204,21,0.35),rgba(250,204,21,0.08)_60%,transparent)]"
          />
          <div className="relative flex h-20 w-20 items-center justify-center rounded-3xl bg-yellow-400/15 text-yellow-300 ring-1 ring-yellow-300/30">
            <Zap size={40} fill="currentColor" />
          </div>
        </div>
        <h1 className="text-3xl font-bold tracking-tight">You're All Set!</h1>
        <p className="mt-3 max-w-md text-base text-white/60">
          Sonorix is ready. Press{" "}
          <strong className="font-semibold text-white">{active ?? hotkey}</strong> anytime to start
          dictating.
        </p>
      </div>
    </StepPage>
  );
}
