import { useRef } from "react";
import type { LevelSignal } from "./levelSignal";
import { useLevelBarsDrawing } from "./useLevelBarsDrawing";

export interface LevelBarsProps {
  /** 0..1, or a signal read at every frame (a live meter that does not re-render). */
  level: number | LevelSignal;
  barCount?: number;
  isActive?: boolean;
  /** Kept in the page but not shown. */
  hidden?: boolean;
}

/** A row of thin bars that follow the input level; flat and faint while inactive. */
export function LevelBars({ level, barCount = 20, isActive = true, hidden }: LevelBarsProps) {
  const strip = useRef<HTMLDivElement>(null);
  useLevelBarsDrawing(strip, level, barCount, isActive);
  return (
    <div
      ref={strip}
      hidden={hidden}
      className="flex h-6 w-full items-center justify-center gap-[3px]"
      data-testid="level-bars"
    >
      {Array.from({ length: barCount }, (_, index) => (
        <div
          key={index}
          data-testid="level-bar"
          className="w-[3px] rounded-full bg-linear-to-t from-purple-500 to-blue-400"
        />
      ))}
    </div>
  );
}
