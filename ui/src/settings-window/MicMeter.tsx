import { Mic } from "lucide-react";
import { useSyncExternalStore } from "react";
import type { MicTest } from "./MicTest";

/** The microphone test's meter: a microphone icon, green above 0.1, and a bar filled to the level. */
export function MicMeter({ micTest }: { micTest: MicTest }) {
  const level = useSyncExternalStore(micTest.subscribe, micTest.getState);
  const hearing = level > 0.1;
  return (
    <div className="flex items-center gap-3">
      <Mic
        size={18}
        aria-hidden
        data-testid="mic-test-icon"
        data-hearing={hearing}
        className={`shrink-0 transition-colors duration-150 ${hearing ? "text-green-400" : "text-white/40"}`}
      />
      <div
        role="meter"
        aria-label="Microphone level"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(level * 100)}
        className="h-2 flex-1 overflow-hidden rounded-full bg-white/10"
      >
        <div
          className="h-full w-full origin-left rounded-full bg-gradient-to-r from-green-500 to-green-400 transition-transform duration-50 ease-linear"
          style={{ transform: `scaleX(${level})` }}
        />
      </div>
    </div>
  );
}
