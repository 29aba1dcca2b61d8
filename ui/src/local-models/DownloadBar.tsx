import { formatProgress, formatSpeed, formatTimeLeft } from "./formatting";
import type { DownloadProgress } from "./types";

/** The download's bar with what it has received, its speed and the time left. */
export function DownloadBar({ name, progress }: { name: string; progress: DownloadProgress }) {
  const { receivedBytes, totalBytes, bytesPerSecond, secondsLeft, state } = progress;
  const percent =
    totalBytes > 0 ? Math.min(100, Math.round((receivedBytes / totalBytes) * 100)) : 0;
  const details =
    state === "verifying"
      ? ["Checking the file…"]
      : [
          formatProgress(receivedBytes, totalBytes),
          bytesPerSecond ? formatSpeed(bytesPerSecond) : null,
          secondsLeft !== null && secondsLeft !== undefined ? formatTimeLeft(secondsLeft) : null,
        ].filter((part): part is string => part !== null);
  return (
    <div className="mt-2">
      <div
        role="progressbar"
        aria-label={`Downloading ${name}`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        className="h-1.5 w-full overflow-hidden rounded-full bg-white/10"
      >
        <div
          className="h-full rounded-full bg-linear-to-r from-purple-500 to-blue-500 transition-[width] duration-200"
          style={{ width: `${percent}%` }}
        />
      </div>
      <p data-testid="download-details" className="mt-1 text-[11px] text-white/55 tabular-nums">
        {details.join(" · ")}
      </p>
    </div>
  );
}
