import { useRef, type ReactNode } from "react";
import { setStyle } from "./frameClock";
import { pulseOpacity, useFrameAnimation } from "./useFrameAnimation";

const drawPulse = (element: HTMLElement, elapsedMs: number) =>
  setStyle(element, "opacity", pulseOpacity(elapsedMs));

const drawRest = (element: HTMLElement) => setStyle(element, "opacity", pulseOpacity(0));

interface PulsingProps {
  className: string;
  children: ReactNode;
  /** Whether it pulses (it rests at full opacity otherwise). */
  running?: boolean;
  hidden?: boolean;
}

/** A text that pulses (opacity 1 → 0.5 → 1 every 2 s) on the overlay's frame clock. */
export function Pulsing({ className, children, running = true, hidden }: PulsingProps) {
  const text = useRef<HTMLSpanElement>(null);
  useFrameAnimation(text, running, drawPulse, drawRest);
  return (
    <span ref={text} hidden={hidden} className={className}>
      {children}
    </span>
  );
}
