import { useRef } from "react";
import { clearedCanvas, fillGradientBar } from "./canvasDrawing";
import { useFrameAnimation } from "./useFrameAnimation";

/**
 * The block, a third of the track wide, goes from just left of the track to just right of it
 * once a second. It is drawn on a canvas, as the level meter is (see `LevelBars`).
 */
function drawSweep(canvas: HTMLCanvasElement, elapsedMs: number): void {
  const area = clearedCanvas(canvas);
  if (!area) return;
  const width = area.width / 3;
  const x = area.width * ((-1 + 4 * ((elapsedMs % 1000) / 1000)) / 3);
  fillGradientBar(area, { x, y: 0, width, height: area.height }, "right");
}

const clearSweep = (canvas: HTMLCanvasElement) => void clearedCanvas(canvas);

/** A thin track with a block sweeping left to right once a second while `running`. */
export function ProcessingSweep({ running, hidden }: { running: boolean; hidden: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useFrameAnimation(canvas, running, drawSweep, clearSweep);
  return (
    <div
      data-testid="processing-sweep"
      hidden={hidden}
      className="h-1 w-full overflow-hidden rounded-full bg-white/10"
    >
      <canvas ref={canvas} aria-hidden className="block h-full w-full" />
    </div>
  );
}
