import { clearedCanvas, type CanvasArea } from "./canvasDrawing";
import type { Bar } from "./useLevelBarsDrawing";

/** Each bar's gradient, from its bottom to its top: the theme's purple-500 and blue-400. */
const BOTTOM_COLOUR = "#ad46ff";
const TOP_COLOUR = "#51a2ff";

/** Bar heights are drawn in steps of a quarter of a CSS pixel, so that few gradients serve all. */
const HEIGHT_STEPS_PER_PIXEL = 4;

/**
 * The gradients made for each canvas, by bar height: a bar's gradient spans the bar, and making
 * new ones for every bar of every frame left the web view collecting thousands of them.
 */
const gradients = new WeakMap<CanvasRenderingContext2D, Map<string, CanvasGradient>>();

function barGradient(area: CanvasArea, y: number, height: number): CanvasGradient {
  let made = gradients.get(area.context);
  if (!made) gradients.set(area.context, (made = new Map()));
  // Where a bar of this height starts depends on the meter's height too.
  const key = `${height}/${area.height}`;
  let gradient = made.get(key);
  if (!gradient) {
    gradient = area.context.createLinearGradient(0, y + height, 0, y);
    gradient.addColorStop(0, BOTTOM_COLOUR);
    gradient.addColorStop(1, TOP_COLOUR);
    made.set(key, gradient);
  }
  return gradient;
}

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
  const { context } = area;
  bars.forEach((bar, index) => {
    const x = left + index * (barWidth + gap);
    const height =
      Math.round(bar.height * area.height * HEIGHT_STEPS_PER_PIXEL) / HEIGHT_STEPS_PER_PIXEL;
    const y = (area.height - height) / 2;
    context.globalAlpha = bar.opacity;
    context.fillStyle = barGradient(area, y, height);
    context.beginPath();
    context.roundRect(x, y, barWidth, height, Math.min(barWidth, height) / 2);
    context.fill();
  });
  context.globalAlpha = 1;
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
