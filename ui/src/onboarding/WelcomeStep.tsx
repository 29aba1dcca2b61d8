import { ArrowRight } from "lucide-react";
import { PrimaryButton, StepPage } from "./StepParts";

export function WelcomeStep({ onNext }: { onNext: () => void }) {
  return (
    <StepPage
      footer={
        <PrimaryButton onClick={onNext}>
          Get Started <ArrowRight size={16} />
        </PrimaryButton>
      }
    >
      <div className="flex flex-1 flex-col items-center justify-center text-center">
        <div className="group relative mb-8 h-32 w-32">
          {/* The glow is a painted gradient that fades in: no filter, no shadow. */}
          <div
            aria-hidden
            className="pointer-events-none absolute -inset-10 rounded-full bg-[radial-gradient(closest-side,rgba(139,92,246,0.45),rgba(59,130,246,0.18)_55%,transparent)] opacity-0 transition-opacity duration-300 group-hover:opacity-100"
          />
          <img
            src="/icon.png"
            alt="Sonorix"
            draggable={false}
            className="relative h-full w-full rounded-[28px]"
          />
        </div>
        <h1 className="text-4xl font-bold tracking-tight">Sonorix</h1>
        <p className="mt-3 text-base text-white/60">
          Speak in any app. Your words appear where you type.
        </p>
      </div>
    </StepPage>
  );
}
