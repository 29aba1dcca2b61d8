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
