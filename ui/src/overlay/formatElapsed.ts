const twoDigits = (n: number) => String(n).padStart(2, "0");

/** Whole seconds as minutes:seconds, each at least two digits: 7 → "00:07", 300 → "05:00". */
export function formatElapsed(seconds: number): string {
  return `${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}
