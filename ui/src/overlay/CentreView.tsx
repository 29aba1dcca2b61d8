import { Check, Copy } from "lucide-react";
import { AnimatePresence, m } from "motion/react";
import { useRef } from "react";
import type { DictationState } from "../dictation/DictationController";
import { setStyle } from "./frameClock";
import { formatElapsed } from "./formatElapsed";
import { LevelBars } from "./LevelBars";
import type { LevelSignal } from "./levelSignal";
import { Pulsing } from "./Pulsing";
import { useFrameAnimation } from "./useFrameAnimation";

interface CentreViewProps {
  state: DictationState;
  /** The live level for the meter; without it the meter follows `state.level`. */
  levelSignal?: LevelSignal;
  onCopyText: () => void;
  onRetry: () => void;
}

const fadeSlide = {
  initial: { opacity: 0, y: 6 },
  animate: { opacity: 1, y: 0 },
  exit: { opacity: 0, y: -6 },
  transition: { duration: 0.15 },
};

/** The middle of the bar: the text, else the error, else the status with its meter. */
export function CentreView({ state, levelSignal, onCopyText, onRetry }: CentreViewProps) {
  const view = state.displayText ? "text" : state.error ? "error" : "status";
  return (
    <div className="min-w-0 flex-1">
      <AnimatePresence mode="wait" initial={false}>
        <m.div key={view} {...fadeSlide} className="flex min-w-0 items-center gap-2">
          {view === "text" && (
            <TextView
              text={state.displayText}
              copied={state.copyStatus === "copied"}
              onCopy={onCopyText}
            />
          )}
          {view === "error" && state.error && (
            <ErrorView
              message={state.error.message}
              retryAfter={state.error.retryAfter}
              canRetry={state.error.canRetry}
              onRetry={onRetry}
            />
          )}
          {view === "status" && <StatusView state={state} levelSignal={levelSignal} />}
        </m.div>
      </AnimatePresence>
    </div>
  );
}

function TextView({ text, copied, onCopy }: { text: string; copied: boolean; onCopy: () => void }) {
  return (
    <>
      <p className="line-clamp-2 min-w-0 flex-1 text-sm leading-snug break-words whitespace-pre-line text-white">
        {text}
      </p>
      <button
        type="button"
        onClick={onCopy}
        aria-label="Copy text"
        className="shrink-0 rounded-md p-1 text-white/50 transition-colors hover:bg-white/10 hover:text-white"
      >
        {copied ? <Check size={14} className="text-green-400" /> : <Copy size={14} />}
      </button>
    </>
  );
}

interface ErrorViewProps {
  message: string;
  retryAfter: number | undefined;
  canRetry: boolean;
  onRetry: () => void;
}

function ErrorView({ message, retryAfter, canRetry, onRetry }: ErrorViewProps) {
  return (
    <>
      <p className="min-w-0 flex-1 text-xs leading-snug text-red-400">{message}</p>
      {retryAfter !== undefined && (
        <span className="shrink-0 rounded-full bg-red-500/15 px-2 py-0.5 text-xs font-medium text-red-300 tabular-nums">
          {retryAfter}s
        </span>
      )}
      {canRetry && (
        <button
          type="button"
          onClick={onRetry}
          className="shrink-0 rounded-full bg-white/10 px-3 py-1 text-xs font-medium text-white transition-colors hover:bg-white/20"
        >
          Retry
        </button>
      )}
    </>
  );
}

function StatusView({ state, levelSignal }: { state: DictationState; levelSignal?: LevelSignal }) {
  const { recording, processing } = state;
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <div className="flex items-center gap-2">
        {recording ? (
          <>
            <Pulsing className="text-sm font-semibold text-red-400">Recording...</Pulsing>
            <span
              data-testid="timer"
              className="rounded-full bg-white/10 px-2 py-0.5 text-xs font-medium text-white/80 tabular-nums"
            >
              {formatElapsed(state.elapsedSeconds)}
            </span>
          </>
        ) : processing ? (
          <Pulsing className="text-sm font-semibold text-purple-300">Processing</Pulsing>
        ) : (
          <span className="text-sm font-semibold text-white/90">Ready</span>
        )}
      </div>
      {processing ? (
        <ProcessingSweep />
      ) : (
        <LevelBars level={levelSignal ?? state.level} barCount={24} isActive={recording} />
      )}
    </div>
  );
}

/** The sweeping block's place: from just left of the track to just right of it, once a second. */
const drawSweep = (block: HTMLElement, elapsedMs: number) =>
  setStyle(block, "left", `${((-100 + 400 * ((elapsedMs % 1000) / 1000)) / 3).toFixed(1)}%`);

/** A thin track with a block sweeping left to right once a second. */
function ProcessingSweep() {
  const block = useRef<HTMLDivElement>(null);
  useFrameAnimation(block, true, drawSweep);
  return (
    <div
      data-testid="processing-sweep"
      className="relative h-1 w-full overflow-hidden rounded-full bg-white/10"
    >
      <div
        ref={block}
        className="absolute inset-y-0 w-1/3 rounded-full bg-linear-to-r from-purple-500 to-blue-400"
        style={{ left: "-33.3%" }}
      />
    </div>
  );
}
