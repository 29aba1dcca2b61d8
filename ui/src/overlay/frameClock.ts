/**
 * One slow clock for every moving part of the overlay (level bars, pulses, glow, spinner,
 * sweep). The web view draws in software, and each drawing of the page costs its processes about
 * 3 ms of CPU together however small the change, so every animation steps on the same tick and
 * shares one drawing, at a rate the eye reads as smooth for these small, soft movements. The
 * clock only runs while something is subscribed.
 *
 * While the microphone's readings flow (one batch per frame, see `frameDue`) they drive the
 * clock: the frame is drawn as a batch arrives instead of on a timer of its own a moment later,
 * which saves the page a wake-up per frame and shows each reading as soon as it comes. The timer
 * takes over again when the readings stop.
 */
export const FRAME_MS = 125;
/** How long the timer waits behind a frame drawn for a reading: longer than between batches. */
const DRIVEN_FRAME_WAIT_MS = FRAME_MS * 1.5;
/** A batch this soon after the last frame waits for the next one. */
const MIN_FRAME_GAP_MS = FRAME_MS * 0.6;

export type FrameCallback = (now: number) => void;

const callbacks = new Set<FrameCallback>();
let timer: ReturnType<typeof setTimeout> | null = null;
let lastFrame = Number.NEGATIVE_INFINITY;
let frameQueued = false;

function tick(): void {
  const now = performance.now();
  lastFrame = now;
  for (const callback of [...callbacks]) callback(now);
}

function armTimer(waitMs: number): void {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    tick();
    if (callbacks.size > 0) armTimer(FRAME_MS);
  }, waitMs);
}

/** Calls `callback` on every tick until the returned function is called. */
export function onFrame(callback: FrameCallback): () => void {
  callbacks.add(callback);
  if (timer === null) armTimer(FRAME_MS);
  return () => {
    callbacks.delete(callback);
    if (callbacks.size === 0 && timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
  };
}

/**
 * Says that a new reading has come: the frame is drawn once the current batch of events has
 * been dispatched (all its readings set), unless one was drawn very recently.
 */
export function frameDue(): void {
  if (frameQueued || timer === null) return;
  frameQueued = true;
  queueMicrotask(() => {
    frameQueued = false;
    if (timer === null || performance.now() - lastFrame < MIN_FRAME_GAP_MS) return;
    tick();
    if (callbacks.size > 0) armTimer(DRIVEN_FRAME_WAIT_MS);
  });
}

/** Whether the clock is running (for tests: nothing ticks while the overlay rests). */
export function frameClockRunning(): boolean {
  return timer !== null;
}

/** Sets a style property only when its text changes (an unchanged value costs no repaint). */
export function setStyle(
  element: HTMLElement,
  property: "opacity" | "transform" | "left",
  value: string,
) {
  if (element.style[property] !== value) element.style[property] = value;
}
