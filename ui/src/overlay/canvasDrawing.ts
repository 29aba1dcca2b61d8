/** The colours of the meter's and the sweep's gradient: the theme's purple-500 and blue-400. */
export const GRADIENT_FROM = "#ad46ff";
export const GRADIENT_TO = "#51a2ff";

export interface CanvasArea {
  context: CanvasRenderingContext2D;
  /** The canvas's size on the page, in CSS pixels: what the drawing's coordinates are in. */
  width: number;
  height: number;
}

/**
 * Makes the canvas's bitmap match its size on the page at the screen's pixel density and
 * clears it, ready to draw in CSS pixels; null while the canvas takes no room (hidden) or has
 * no 2D context.
 */
export function clearedCanvas(canvas: HTMLCanvasElement): CanvasArea | null {
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (width === 0 || height === 0) return null;
  const scale = window.devicePixelRatio || 1;
  const pixelWidth = Math.round(width * scale);
  const pixelHeight = Math.round(height * scale);
  if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
  if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.setTransform(pixelWidth / width, 0, 0, pixelHeight / height, 0, 0);
  context.clearRect(0, 0, width, height);
  return { context, width, height };
}

/** A rounded rectangle filled with the theme's gradient, purple at its bottom or left end. */
export function fillGradientBar(
  area: CanvasArea,
  box: { x: number; y: number; width: number; height: number },
  direction: "up" | "right",
  opacity = 1,
): void {
  const { context } = area;
  const { x, y, width, height } = box;
  const gradient =
    direction === "up"
      ? context.createLinearGradient(0, y + height, 0, y)
      : context.createLinearGradient(x, 0, x + width, 0);
  gradient.addColorStop(0, GRADIENT_FROM);
  gradient.addColorStop(1, GRADIENT_TO);
  context.globalAlpha = opacity;
  context.fillStyle = gradient;
  context.beginPath();
  context.roundRect(x, y, width, height, Math.min(width, height) / 2);
  context.fill();
  context.globalAlpha = 1;
}
