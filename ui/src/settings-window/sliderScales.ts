// What the sliders of the settings view show and write.

export const DURATION_RANGE = { min: 30, max: 600, step: 30 } as const;
export const FALLBACK_DURATION = 300;

/** The slider's value for a stored duration: a missing or zero one counts as 300 seconds. */
export const durationSliderValue = (maxDuration: number | null | undefined) =>
  maxDuration ? maxDuration : FALLBACK_DURATION;

/** Whole minutes, a colon and two-digit seconds: 90 gives "1:30", 600 gives "10:00". */
export function formatDuration(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** Where a duration sits along the slider, in percent of its track. */
export const durationPosition = (seconds: number) =>
  ((seconds - DURATION_RANGE.min) / (DURATION_RANGE.max - DURATION_RANGE.min)) * 100;

/** The marks under the duration slider, at the positions of the durations they name. */
export const DURATION_MARKS: readonly { label: string; position: number }[] = [
  { label: "30s", seconds: 30 },
  { label: "2m", seconds: 120 },
  { label: "5m", seconds: 300 },
  { label: "8m", seconds: 480 },
  { label: "10m", seconds: 600 },
].map(({ label, seconds }) => ({ label, position: durationPosition(seconds) }));

/** The volume slider works in whole percent; the setting is a fraction of 1. */
export const volumePercent = (volume: number) => Math.round(volume * 100);
export const volumeFromPercent = (percent: number) => percent / 100;
