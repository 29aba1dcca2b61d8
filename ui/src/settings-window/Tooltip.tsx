import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export type TooltipSide = "top" | "bottom" | "left" | "right";

export const TOOLTIP_DELAY_MS = 200;
const GAP = 6;
const EDGE = 4;

interface TooltipProps {
  label: string;
  side?: TooltipSide;
  /** Classes of the wrapper around the control (block for full-width controls). */
  className?: string;
  children: ReactNode;
}

/**
 * A short label shown once the pointer has rested on the control for 0.2 s (or the keyboard
 * has moved the focus to it), on the given side, until the pointer leaves or presses. It is
 * drawn over everything, so no scrolling box clips it.
 */
export function Tooltip({
  label,
  side = "top",
  className = "inline-flex",
  children,
}: TooltipProps) {
  const [shown, setShown] = useState(false);
  const anchor = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const id = useId();

  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  const showSoon = () => {
    cancel();
    timer.current = setTimeout(() => setShown(true), TOOLTIP_DELAY_MS);
  };
  // A press hides the tooltip; it comes back only after the pointer has left and returned.
  const pressed = useRef(false);
  const hide = () => {
    cancel();
    setShown(false);
  };
  useEffect(() => cancel, []);

  return (
    <span
      ref={anchor}
      className={className}
      aria-describedby={shown ? id : undefined}
      onPointerEnter={() => {
        pressed.current = false;
        showSoon();
      }}
      onPointerLeave={hide}
      onPointerDown={() => {
        pressed.current = true;
        hide();
      }}
      onFocus={(event) => {
        if (!pressed.current && focusVisible(event.target)) showSoon();
      }}
      onBlur={() => {
        pressed.current = false;
        hide();
      }}
    >
      {children}
      {shown &&
        anchor.current &&
        createPortal(
          <Bubble id={id} label={label} side={side} anchor={anchor.current} />,
          document.body,
        )}
    </span>
  );
}

function focusVisible(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    return true; // an engine without the selector: show on every focus
  }
}

function Bubble({
  id,
  label,
  side,
  anchor,
}: {
  id: string;
  label: string;
  side: TooltipSide;
  anchor: HTMLElement;
}) {
  const bubble = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    const own = bubble.current?.getBoundingClientRect();
    if (!own) return;
    const at = anchor.getBoundingClientRect();
    let left = at.left + at.width / 2 - own.width / 2;
    let top = at.top + at.height / 2 - own.height / 2;
    if (side === "top") top = at.top - own.height - GAP;
    if (side === "bottom") top = at.bottom + GAP;
    if (side === "left") left = at.left - own.width - GAP;
    if (side === "right") left = at.right + GAP;
    const clamp = (value: number, size: number, room: number) =>
      Math.min(Math.max(value, EDGE), Math.max(EDGE, room - size - EDGE));
    setPlace({
      left: clamp(left, own.width, window.innerWidth),
      top: clamp(top, own.height, window.innerHeight),
    });
  }, [anchor, side, label]);

  return (
    <div
      ref={bubble}
      id={id}
      role="tooltip"
      style={place ?? { left: 0, top: 0, visibility: "hidden" }}
      className="tooltip-fade-in pointer-events-none fixed z-50 rounded-md border border-white/10 bg-neutral-800 px-2 py-1 text-xs whitespace-nowrap text-white"
    >
      {label}
    </div>
  );
}
