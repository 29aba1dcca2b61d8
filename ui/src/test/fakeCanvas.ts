import { vi } from "vitest";

/** A rounded rectangle as a fake 2D context saw it filled. */
export interface FilledBar {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
  opacity: number;
  /** The gradient's line: [x0, y0, x1, y1]. */
  gradient: number[];
}

/**
 * Gives every canvas (and element) the given size on the page and a 2D context that records
 * what is filled on it since it was last cleared (jsdom lays nothing out and draws nothing).
 */
export function fakeCanvas(size = { width: 141, height: 24 }) {
  const drawn: FilledBar[] = [];
  let path: Omit<FilledBar, "opacity" | "gradient"> | null = null;
  let gradient: number[] = [];
  const made = { gradients: 0 };
  const context = {
    globalAlpha: 1,
    fillStyle: null as unknown,
    setTransform: () => {},
    clearRect: () => void drawn.splice(0),
    createLinearGradient: (...line: number[]) => {
      made.gradients++;
      return { line, addColorStop: () => {} };
    },
    beginPath: () => void (path = null),
    roundRect: (x: number, y: number, width: number, height: number, radius: number) =>
      void (path = { x, y, width, height, radius }),
    fill() {
      gradient = (this.fillStyle as { line: number[] }).line;
      if (path) drawn.push({ ...path, opacity: this.globalAlpha, gradient });
    },
  };
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(
    context as unknown as CanvasRenderingContext2D,
  );
  const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get");
  const height = vi.spyOn(HTMLElement.prototype, "clientHeight", "get");
  const resize = (next: { width: number; height: number }) => {
    width.mockReturnValue(next.width);
    height.mockReturnValue(next.height);
  };
  resize(size);
  return { drawn, made, resize };
}
