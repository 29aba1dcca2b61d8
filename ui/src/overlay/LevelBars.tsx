import { useMemo } from "react";
import { levelBarValues } from "./levelBarValues";

export interface LevelBarsProps {
  level: number;
  barCount?: number;
  isActive?: boolean;
}

/** A row of thin bars that follow the input level; flat and faint while inactive. */
export function LevelBars({ level, barCount = 20, isActive = true }: LevelBarsProps) {
  // Fresh random parts only when the level or the bar count changes.
  const values = useMemo(() => levelBarValues(level, barCount), [level, barCount]);
  return (
    <div className="flex h-6 w-full items-center justify-center gap-[3px]" data-testid="level-bars">
      {values.map((value, index) => (
        <div
          key={index}
          data-testid="level-bar"
          className="w-[3px] rounded-full bg-linear-to-t from-purple-500 to-blue-400 transition-[height] duration-100 ease-out"
          style={{
            height: `${isActive ? Math.max(8, value * 100) : 8}%`,
            opacity: isActive ? 0.7 + 0.3 * value : 0.3,
          }}
        />
      ))}
    </div>
  );
}
