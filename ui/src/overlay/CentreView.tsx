import { useEffect, useRef, type ReactNode } from "react";
import type { DictationState } from "../dictation/DictationController";
import { X } from "lucide-react";
import { CopyStateIcon } from "./CopyStateIcon";
import { formatElapsed } from "./formatElapsed";
import { LevelBars } from "./LevelBars";
import type { LevelSignal } from "./levelSignal";
import { ProcessingSweep } from "./ProcessingSweep";
import { Pulsing } from "./Pulsing";

interface CentreViewProps {
  state: DictationState;
  /** The live level for the meter; without it the meter follows `state.level`. */
  levelSignal?: LevelSignal;
  onCopyText: () => void;
  onRetry: () => void;
  onDismiss?: () => void;
  onPasteNow?: () => void;
}

type View = "elsewhere" | "text" | "error" | "status";

/**
 * One of the middle's views. All three stay in the page (see `OverlayBar`); the one on display
 * fades in rising into place once the one before it has faded out rising. `moves` is false for
 * the first drawing, which shows the view at once.
 */
function CentrePart(props: { shown: boolean; moves: boolean; children: ReactNode }) {
  const { shown, moves, children } = props;
  const look = shown
    ? `flex translate-y-0 opacity-100 ${moves ? "delay-150 starting:translate-y-1.5 starting:opacity-0" : ""}`
    : "hidden -translate-y-1.5 opacity-0";
  return (
    <div
      aria-hidden={!shown}
      inert={!shown}
      className={`col-start-1 row-start-1 min-w-0 items-center gap-2 transition-[opacity,translate,display] transition-discrete duration-150 ${look}`}
    >
      {children}
    </div>
  );
}

/** The middle of the bar: the text, else the error, else the status with its meter. */
export function CentreView({
  state,
  levelSignal,
  onCopyText,
  onRetry,
  onDismiss,
  onPasteNow,
}: CentreViewProps) {
  const view: View = state.elsewhere
    ? "elsewhere"
    : state.displayText
      ? "text"
      : state.error
        ? "error"
        : "status";
  const lastElsewhere = useRef<DictationState["elsewhere"]>(null);
  if (state.elsewhere) lastElsewhere.current = state.elsewhere;
  const elsewhere = lastElsewhere.current;
  // A view that leaves keeps what it showed while it fades out.
  const lastText = useRef("");
  const lastError = useRef<DictationState["error"]>(null);
  if (state.displayText) lastText.current = state.displayText;
  if (state.error) lastError.current = state.error;
  const error = lastError.current;
  const moves = useRef(false);
  useEffect(() => {
    moves.current = true;
  }, []);
  return (
    <div className="grid min-w-0 flex-1">
      <CentrePart shown={view === "elsewhere"} moves={moves.current}>
        {elsewhere && (
          <ElsewhereView
            text={elsewhere.text}
            meantFor={elsewhere.meantFor}
            onPasteNow={onPasteNow}
          />
        )}
      </CentrePart>
      <CentrePart shown={view === "text"} moves={moves.current}>
        <TextView
          text={lastText.current}
          copied={state.copyStatus === "copied"}
          onCopy={onCopyText}
        />
      </CentrePart>
      <CentrePart shown={view === "error"} moves={moves.current}>
        {error && (
          <ErrorView
            message={error.message}
            detail={error.detail}
            retryAfter={error.retryAfter}
            canRetry={error.canRetry}
            onRetry={onRetry}
            onDismiss={error.canRetry || error.retryAfter !== undefined ? onDismiss : undefined}
          />
        )}
      </CentrePart>
      <CentrePart shown={view === "status"} moves={moves.current}>
        <StatusView state={state} levelSignal={levelSignal} shown={view === "status"} />
      </CentrePart>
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
        <CopyStateIcon copied={copied} size={14} checkClassName="text-green-400" />
      </button>
    </>
  );
}

/** The text was ready while another window had the focus: it waits on the clipboard. */
function ElsewhereView(props: { text: string; meantFor: string; onPasteNow?: () => void }) {
  const { text, meantFor, onPasteNow } = props;
  return (
    <>
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm text-white">{text}</p>
        <p
          data-testid="elsewhere-note"
          className="line-clamp-2 text-[11px] leading-tight text-amber-300/90"
        >
          Meant for “{meantFor}”. It is on the clipboard.
        </p>
      </div>
      {onPasteNow && (
        <button
          type="button"
          onClick={onPasteNow}
          className="shrink-0 rounded-full bg-white/10 px-3 py-1 text-xs font-medium text-white transition-colors hover:bg-white/20"
        >
          Paste now
        </button>
      )}
    </>
  );
}

interface ErrorViewProps {
  message: string;
  /** The server's own short message, under the error. */
  detail: string | undefined;
  retryAfter: number | undefined;
  canRetry: boolean;
  onRetry: () => void;
  onDismiss: (() => void) | undefined;
}

function ErrorView({ message, detail, retryAfter, canRetry, onRetry, onDismiss }: ErrorViewProps) {
  return (
    <>
      <div className="min-w-0 flex-1">
        <p className="text-xs leading-snug text-red-400">{message}</p>
        {detail && (
          <p
            data-testid="server-message"
            className="truncate text-[11px] text-white/50"
            title={detail}
          >
            {detail}
          </p>
        )}
      </div>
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
      {onDismiss && (
        <button
          type="button"
          onClick={onDismiss}
          aria-label="Dismiss"
          title="Dismiss this recording"
          className="shrink-0 rounded-full p-1 text-white/40 transition-colors hover:bg-white/10 hover:text-white"
        >
          <X size={12} />
        </button>
      )}
    </>
  );
}

interface StatusViewProps {
  state: DictationState;
  levelSignal?: LevelSignal;
  /** Whether the status is the view on display (its motions run only then). */
  shown: boolean;
}

function StatusView({ state, levelSignal, shown }: StatusViewProps) {
  const { recording, processing } = state;
  const processingLabel = processing && !recording;
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <div className="flex items-center gap-2">
        <Pulsing
          running={shown && recording}
          hidden={!recording}
          className="text-sm font-semibold text-red-400"
        >
          Recording...
        </Pulsing>
        <span
          data-testid="timer"
          hidden={!recording}
          className="rounded-full bg-white/10 px-2 py-0.5 text-xs font-medium text-white/80 tabular-nums"
        >
          {formatElapsed(state.elapsedSeconds)}
        </span>
        <Pulsing
          running={shown && processingLabel}
          hidden={!processingLabel}
          className="text-sm font-semibold text-purple-300"
        >
          Processing
        </Pulsing>
        <span hidden={recording || processing} className="text-sm font-semibold text-white/90">
          Ready
        </span>
      </div>
      <ProcessingSweep running={shown && processing} hidden={!processing} />
      <LevelBars
        level={levelSignal ?? state.level}
        barCount={24}
        isActive={recording}
        hidden={processing}
      />
    </div>
  );
}
