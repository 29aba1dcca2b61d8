import { Loader2, Mic, Square, X } from "lucide-react";
import { useRef, type MouseEvent } from "react";
import { appWindow } from "../bridge";
import type { DictationState } from "../dictation/DictationController";
import { CentreView } from "./CentreView";
import { CopyStateIcon } from "./CopyStateIcon";
import { setStyle } from "./frameClock";
import { Glow } from "./Glow";
import { OverlayMenu, type OverlayMenuActions } from "./OverlayMenu";
import type { LevelSignal } from "./levelSignal";
import { useFrameAnimation } from "./useFrameAnimation";

export interface OverlayActions extends OverlayMenuActions {
  toggleRecording: () => void;
  cancelRecording: () => void;
  copyDisplayedText: () => void;
  copyLastOutput: () => void;
  retry: () => void;
  /** Stops the take being processed (it is kept for Retry). */
  cancelProcessing?: () => void;
  /** Lets the failed take go. */
  dismissTake?: () => void;
  /** Pastes the text that was meant for another window where the focus is now. */
  pasteNow?: () => void;
}

interface OverlayBarProps {
  state: DictationState;
  /** The live input level for the meter (see `LevelSignal`). */
  levelSignal?: LevelSignal;
  isLoading: boolean;
  actions: OverlayActions;
}

/*
 * The bar's parts stay in the page for its whole life and are hidden while they have nothing
 * to show, and they move by CSS transitions or on the overlay's frame clock, never by Web
 * Animations made from script: each of those leaves memory behind in the web view (several
 * kilobytes that are never given back), which over hundreds of dictations added up to tens of
 * megabytes.
 */

// Pressing anywhere on the bar but on a button moves the window.
function startDragging(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if ((event.target as Element).closest("button")) return;
  appWindow.startDragging().catch((error: unknown) => console.error("Failed to drag:", error));
}

export function OverlayBar({ state, levelSignal, isLoading, actions }: OverlayBarProps) {
  const { recording, processing } = state;
  const cancels = recording || processing;
  const dotColour = recording ? "bg-red-500" : processing ? "bg-purple-500" : "bg-blue-500";
  return (
    <div className="group relative h-full w-full select-none" onMouseDown={startDragging}>
      <Glow active={recording} />
      {/* Opaque: the web view draws each change over what was there before, so behind a
          half-transparent bar a label that has gone would still show faintly. */}
      <div
        data-testid="overlay-bar"
        className="absolute inset-0 flex items-center gap-3 rounded-2xl border border-white/10 bg-neutral-950 px-4 backdrop-blur-xl"
      >
        <CornerButtons state={state} actions={actions} />
        <span
          data-testid="status-dot"
          className={`h-2.5 w-2.5 shrink-0 rounded-full ${dotColour}`}
        />
        <CentreView
          state={state}
          levelSignal={levelSignal}
          onCopyText={actions.copyDisplayedText}
          onRetry={actions.retry}
          onDismiss={actions.dismissTake}
          onPasteNow={actions.pasteNow}
        />
        <div className="flex shrink-0 items-center gap-2">
          <button
            type="button"
            title="Cancel (ESC)"
            aria-label={recording ? "Cancel recording" : "Cancel processing"}
            aria-hidden={!cancels}
            inert={!cancels}
            onClick={recording ? actions.cancelRecording : actions.cancelProcessing}
            className={`h-8 w-8 items-center justify-center rounded-full bg-white/10 text-white/70 transition-[color,background-color,opacity,scale,display] transition-discrete duration-200 hover:bg-white/20 hover:text-white ${cancels ? "flex scale-100 opacity-100 starting:scale-0 starting:opacity-0" : "hidden scale-0 opacity-0"}`}
          >
            <X size={16} />
          </button>
          <MainButton
            recording={recording}
            processing={processing}
            disabled={processing || isLoading}
            onClick={actions.toggleRecording}
          />
        </div>
      </div>
    </div>
  );
}

function CornerButtons({ state, actions }: { state: DictationState; actions: OverlayActions }) {
  const faint =
    "rounded p-0.5 text-white/25 transition-colors group-hover:text-white/60 hover:!text-white";
  return (
    <div className="absolute top-1 left-2 flex gap-0.5">
      <OverlayMenu actions={actions} closeWhen={state.recording} gearClassName={faint} />
      {/* While the result shows, its own copy button beside the text is the one to use. */}
      {state.lastOutput && !state.displayText && (
        <button
          type="button"
          title="Copy last output"
          aria-label="Copy last output"
          className={faint}
          onClick={actions.copyLastOutput}
        >
          <CopyStateIcon copied={state.copyStatus === "copied"} size={11} />
        </button>
      )}
    </div>
  );
}

interface MainButtonProps {
  recording: boolean;
  processing: boolean;
  disabled: boolean;
  onClick: () => void;
}

function MainButton({ recording, processing, disabled, onClick }: MainButtonProps) {
  const tint = recording
    ? "bg-red-500/20 text-red-400 ring-red-500/40"
    : processing
      ? "bg-purple-500/20 text-purple-300 ring-purple-500/40"
      : "bg-white/10 text-white ring-white/15 hover:bg-white/20";
  return (
    <button
      type="button"
      aria-label={recording ? "Stop recording" : processing ? "Processing" : "Start recording"}
      disabled={disabled}
      onClick={onClick}
      className={`flex h-11 w-11 items-center justify-center rounded-full ring-1 transition-colors disabled:cursor-not-allowed disabled:opacity-60 ${tint}`}
    >
      <Spinner running={processing} />
      <span hidden={processing || !recording} className="flex">
        <Square size={16} fill="currentColor" />
      </span>
      <span hidden={processing || recording} className="flex">
        <Mic size={20} />
      </span>
    </button>
  );
}

const drawSpin = (icon: HTMLElement, elapsedMs: number) =>
  setStyle(icon, "transform", `rotate(${Math.round((elapsedMs % 1000) * 0.36)}deg)`);

/** The loader icon, shown and turning once a second on the overlay's frame clock while `running`. */
function Spinner({ running }: { running: boolean }) {
  const turn = useRef<HTMLSpanElement>(null);
  useFrameAnimation(turn, running, drawSpin);
  return (
    <span ref={turn} hidden={!running} className="flex" data-testid="spinner">
      <Loader2 size={20} />
    </span>
  );
}
