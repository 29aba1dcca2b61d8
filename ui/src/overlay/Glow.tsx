import { useLayoutEffect, useRef } from "react";
import { setStyle } from "./frameClock";
import { useFrameAnimation } from "./useFrameAnimation";

/** The glow's colour (red-500 at 40 %), its inset from the window's edge and its blur. */
const COLOUR = "rgba(251, 44, 54, 0.4)";
const INSET = 8;
const RADIUS = 16;
const BLUR_SIGMA = 24;
/**
 * The bar covers the whole window at 90 % black, so the glow only shows where the bar's
 * rounded corners leave the window clear: it is drawn in those four squares alone, and each
 * step of its breathing repaints them, not the bar.
 */
const CORNER = 18;
const CORNERS = ["top-0 left-0", "top-0 right-0", "bottom-0 left-0", "bottom-0 right-0"];

/**
 * Paints each corner's part of the blurred rounded rectangle, unless it is already painted for
 * this size; returns the size it is painted for.
 */
function paintGlow(corners: HTMLCanvasElement[], painted: string | null): string | null {
  const scale = window.devicePixelRatio || 1;
  const host = corners[0]?.parentElement;
  if (!host || host.clientWidth === 0) return painted;
  const width = host.clientWidth;
  const height = host.clientHeight;
  const size = `${width}x${height}@${scale}`;
  if (size === painted) return painted;
  corners.forEach((canvas, index) => {
    canvas.width = canvas.height = Math.round(CORNER * scale);
    const context = canvas.getContext("2d");
    if (!context) return;
    context.scale(scale, scale);
    context.translate(index % 2 ? CORNER - width : 0, index > 1 ? CORNER - height : 0);
    // Only the shadow lands in the canvas: the shape itself is drawn far off to the left.
    const offset = width + 4 * BLUR_SIGMA;
    context.shadowColor = COLOUR;
    context.shadowBlur = 2 * BLUR_SIGMA * scale;
    context.shadowOffsetX = offset * scale;
    context.fillStyle = "black";
    context.beginPath();
    context.roundRect(INSET - offset, INSET, width - 2 * INSET, height - 2 * INSET, RADIUS);
    context.fill();
  });
  return size;
}

/** Each corner's opacity (not the whole layer's: that would repaint the whole window). */
function setOpacity(glow: HTMLElement, opacity: string): void {
  for (const corner of glow.children) setStyle(corner as HTMLElement, "opacity", opacity);
}

/**
 * Steps of the breath. Each change repaints all four corners, and so the whole window; in four
 * steps the soft glow still breathes smoothly to the eye, and it changes on half of the 16 frames
 * of a cycle instead of 12.
 */
const BREATH_STEPS = 4;

/** easeInOut between 0.35 and 0.7 over 2 s, in steps a person does not see. */
function drawBreath(glow: HTMLElement, elapsedMs: number): void {
  const phase = (1 - Math.cos((2 * Math.PI * elapsedMs) / 2000)) / 2;
  const step = Math.round(phase * BREATH_STEPS) / BREATH_STEPS;
  setOpacity(glow, (0.35 + 0.35 * step).toFixed(3));
}

const drawRest = (glow: HTMLElement) => setOpacity(glow, "0");

/** A soft glow behind the bar that breathes in a 2-second cycle while recording. */
export function Glow({ active }: { active: boolean }) {
  const glow = useRef<HTMLDivElement>(null);
  const painted = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (active && glow.current)
      painted.current = paintGlow([...glow.current.querySelectorAll("canvas")], painted.current);
  }, [active]);
  useFrameAnimation(glow, active, drawBreath, drawRest);
  return (
    <div ref={glow} aria-hidden data-testid="glow" className="pointer-events-none absolute inset-0">
      {CORNERS.map((place) => (
        <canvas
          key={place}
          className={`absolute ${place}`}
          style={{ width: CORNER, height: CORNER, opacity: 0 }}
        />
      ))}
    </div>
  );
}
