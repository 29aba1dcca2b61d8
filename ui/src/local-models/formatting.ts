// How sizes, speeds and times read in the models list.

const MB = 1024 * 1024;
const GB = 1024 * MB;

function megabytes(bytes: number): number {
  return bytes / MB;
}

/** "142 MB", "1.4 GB", "0.5 MB": whole megabytes from 10 MB on. */
export function formatSize(bytes: number): string {
  if (bytes >= GB) return `${(bytes / GB).toFixed(1)} GB`;
  const mb = megabytes(bytes);
  if (mb >= 10 || mb === 0) return `${Math.round(mb)} MB`;
  return `${mb.toFixed(1)} MB`;
}

/** "61 of 142 MB": the part received in the unit of the whole. */
export function formatProgress(received: number, total: number): string {
  const whole = formatSize(total);
  const unit = whole.endsWith("GB") ? GB : MB;
  const part = received / unit;
  const decimals = unit === GB || megabytes(total) < 10 ? 1 : 0;
  return `${part.toFixed(decimals)} of ${whole}`;
}

/** "4.2 MB/s"; below 1 MB/s in kilobytes, "640 KB/s". */
export function formatSpeed(bytesPerSecond: number): string {
  if (bytesPerSecond < MB) return `${Math.max(1, Math.round(bytesPerSecond / 1024))} KB/s`;
  return `${megabytes(bytesPerSecond).toFixed(1)} MB/s`;
}

/** "about 20 s left", "about 3 min left"; "less than a second left" near the end. */
export function formatTimeLeft(seconds: number): string {
  if (seconds < 1) return "less than a second left";
  if (seconds < 90) return `about ${Math.round(seconds)} s left`;
  return `about ${Math.round(seconds / 60)} min left`;
}

/** What a dictation costs on this computer: "about 1 s per dictation". */
export function formatCost(seconds: number): string {
  if (seconds < 0.5) return "under 1 s per dictation";
  if (seconds < 10) return `about ${Math.round(seconds)} s per dictation`;
  return `about ${Math.round(seconds / 5) * 5} s per dictation`;
}

export function formatLanguages(multilingual: boolean): string {
  return multilingual ? "Multilingual" : "English only";
}
