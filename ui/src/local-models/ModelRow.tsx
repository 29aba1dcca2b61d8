import { Check } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { DownloadBar } from "./DownloadBar";
import { formatProgress, formatSize } from "./formatting";
import { ModelButton } from "./ModelButton";
import type { DownloadProgress } from "./types";

export interface ModelRowProps {
  name: string;
  /** Size, languages and cost, in that order. */
  facts: string[];
  sizeBytes: number;
  installed: boolean;
  inUse: boolean;
  /** A download under way; null when none runs. */
  progress: DownloadProgress | null;
  /** The sentence of a download that failed; null otherwise. */
  failure: string | null;
  /** Bytes of an interrupted download kept for a resume. */
  partialBytes: number;
  onDownload?: () => void;
  onCancel?: () => void;
  onUse: () => void;
  onDelete: () => void;
  /** Lower, for the wizard's step. */
  compact?: boolean;
}

/** One model: what it is and costs, and what can be done with it now. */
export function ModelRow(props: ModelRowProps) {
  const { name, facts, inUse, progress, failure } = props;
  const [confirming, setConfirming] = useState(false);
  // A download that starts brings its bar into view, in a list that scrolls.
  const element = useRef<HTMLDivElement>(null);
  const running = progress !== null;
  useEffect(() => {
    if (running) element.current?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [running]);
  return (
    <div
      ref={element}
      role="group"
      aria-label={name}
      data-in-use={inUse}
      className={`px-3 ${props.compact ? "py-2" : "py-2.5"} ${inUse ? "bg-blue-500/10" : ""}`}
    >
      <div className="flex items-center gap-3">
        <div className="min-w-0 flex-1">
          <p className="flex items-center gap-2 truncate text-sm font-medium text-white">
            {name}
            {inUse && (
              <span className="inline-flex items-center gap-1 rounded-full bg-blue-500/20 px-1.5 py-px text-[10px] font-semibold text-blue-200">
                <Check size={10} aria-hidden /> In use
              </span>
            )}
          </p>
          <p className="truncate text-[11px] text-white/45">{facts.join(" · ")}</p>
        </div>
        {!confirming && <Actions {...props} onAskDelete={() => setConfirming(true)} />}
      </div>
      {confirming && (
        <div className="mt-2 flex items-center gap-2 rounded-lg border border-red-500/30 bg-red-500/10 px-2.5 py-1.5">
          <p className="min-w-0 flex-1 text-xs text-red-200">
            Delete {formatSize(props.sizeBytes)} from this computer?
          </p>
          <ModelButton
            tone="confirm"
            onClick={() => {
              setConfirming(false);
              props.onDelete();
            }}
          >
            Yes, delete
          </ModelButton>
          <ModelButton onClick={() => setConfirming(false)}>Keep</ModelButton>
        </div>
      )}
      {progress && <DownloadBar name={name} progress={progress} />}
      {!progress && failure && (
        <p role="alert" className="mt-1.5 text-xs leading-snug text-red-300">
          {failure}
        </p>
      )}
    </div>
  );
}

function Actions({
  installed,
  inUse,
  progress,
  failure,
  partialBytes,
  sizeBytes,
  onDownload,
  onCancel,
  onUse,
  onAskDelete,
}: ModelRowProps & { onAskDelete: () => void }) {
  if (progress) {
    return (
      <ModelButton onClick={onCancel} disabled={progress.state === "verifying"}>
        Cancel
      </ModelButton>
    );
  }
  if (installed) {
    return (
      <div className="flex shrink-0 gap-1.5">
        {!inUse && (
          <ModelButton tone="primary" onClick={onUse}>
            Use
          </ModelButton>
        )}
        <ModelButton tone="danger" onClick={onAskDelete}>
          Delete
        </ModelButton>
      </div>
    );
  }
  if (failure) {
    return (
      <ModelButton tone="primary" onClick={onDownload}>
        Retry
      </ModelButton>
    );
  }
  if (partialBytes > 0) {
    return (
      <div className="flex shrink-0 items-center gap-2">
        <span className="text-[11px] text-white/45 tabular-nums">
          {formatProgress(partialBytes, sizeBytes)}
        </span>
        <ModelButton tone="primary" onClick={onDownload}>
          Resume
        </ModelButton>
      </div>
    );
  }
  return (
    <ModelButton tone="primary" onClick={onDownload}>
      Download
    </ModelButton>
  );
}
