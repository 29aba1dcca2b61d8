import { clearedCanvas, fillGradientBar, type CanvasArea } from "./canvasDrawing";
import type { Bar } from "./useLevelBarsDrawing";

/** The bars' width and the room between them, in CSS pixels. */
export interface BarSpacing {
  barWidth: number;
  gap: number;
}

/** Draws the bars side by side, centred in the area, each centred on the area's middle line. */
export function drawLevelBars(area: CanvasArea, bars: readonly Bar[], spacing: BarSpacing): void {
  const { barWidth, gap } = spacing;
  const row = bars.length * barWidth + Math.max(0, bars.length - 1) * gap;
  const left = Math.round((area.width - row) / 2);
  bars.forEach((bar, index) => {
    const height = bar.height * area.height;
    fillGradientBar(
      area,
      {
        x: left + index * (barWidth + gap),
        y: (area.height - height) / 2,
        width: barWidth,
        height,
      },
      "up",
      bar.opacity,
    );
  });
}

/** Clears the meter's canvas and draws the bars on it (nothing while the canvas is hidden). */
export function paintLevelBars(
  canvas: HTMLCanvasElement,
  bars: readonly Bar[],
  spacing: BarSpacing,
): void {
  const area = clearedCanvas(canvas);
  if (area) drawLevelBars(area, bars, spacing);
}
