import { useRef, type ReactNode } from "react";
import { setStyle } from "./frameClock";
import { pulseOpacity, useFrameAnimation } from "./useFrameAnimation";

const drawPulse = (element: HTMLElement, elapsedMs: number) =>
  setStyle(element, "opacity", pulseOpacity(elapsedMs));

/** A text that pulses (opacity 1 → 0.5 → 1 every 2 s) on the overlay's frame clock. */
export function Pulsing({ className, children }: { className: string; children: ReactNode }) {
  const text = useRef<HTMLSpanElement>(null);
  useFrameAnimation(text, true, drawPulse);
  return (
    <span ref={text} className={className}>
      {children}
    </span>
  );
}
