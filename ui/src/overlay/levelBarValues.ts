/**
 * Heights (0..1) of a level meter's bars: a shape that is 1 in the middle and 0.5 at the left
 * edge, plus a random part of up to 0.3, both scaled by the level and capped at 1.
 */
export function levelBarValues(
  level: number,
  barCount: number,
  random: () => number = Math.random,
): number[] {
  const centre = barCount / 2;
  return Array.from({ length: barCount }, (_, index) => {
    const shape = 1 - (Math.abs(index - centre) / centre) * 0.5;
    const jitter = random() * 0.3;
    return Math.min(1, shape * level + jitter * level);
  });
}
