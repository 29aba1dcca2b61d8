import type { WindowInfo } from "./DictationController";

// One take's life after its recording stopped: it is transcribed, perhaps polished, delivered,
// and done; a failed or cancelled step leaves it failed, kept for Retry until the user dismisses
// it. Every change of stage goes through this one table.

export type TakeStage = "transcribing" | "polishing" | "delivering" | "failed" | "done";

export type TakeEvent =
  | "transcribed" // the transcript came, and polish is on
  | "ready" // the text to deliver is there (transcribed without polish, or polished)
  | "delivered"
  | "failed" // a step failed, or the user cancelled it
  | "retried"
  | "dismissed";

const TRANSITIONS: Record<TakeStage, Partial<Record<TakeEvent, TakeStage>>> = {
  transcribing: { transcribed: "polishing", ready: "delivering", failed: "failed" },
  polishing: { ready: "delivering", failed: "failed" },
  delivering: { delivered: "done", failed: "failed" },
  failed: { retried: "transcribing", dismissed: "done" },
  done: {},
};

/** The stage after `event`; null when the event does not apply to a take in `stage`. */
export function nextStage(stage: TakeStage, event: TakeEvent): TakeStage | null {
  return TRANSITIONS[stage][event] ?? null;
}

/** The stages in which a take is being worked on (and can be cancelled). */
export function isWorking(stage: TakeStage): boolean {
  return stage === "transcribing" || stage === "polishing" || stage === "delivering";
}

export interface Take {
  /** The core's id of the kept samples; null when the core keeps none (then the last recording). */
  readonly id: string | null;
  readonly duration: number;
  /** Tried in the wizard: shown there, never pasted. */
  readonly test: boolean;
  /** The window with the focus when the recording started; null when the desktop does not tell. */
  readonly target: WindowInfo | null;
  stage: TakeStage;
  /** Grows with every attempt; an answer for an earlier attempt is ignored. */
  attempt: number;
  /** The error that failed it, while failed. */
  failure: string | null;
}

export function newTake(
  id: string | null,
  duration: number,
  test = false,
  target: WindowInfo | null = null,
): Take {
  return { id, duration, test, target, stage: "transcribing", attempt: 1, failure: null };
}

/** Moves the take on; false (and the take unchanged) when the event does not apply. */
export function advance(take: Take, event: TakeEvent): boolean {
  const next = nextStage(take.stage, event);
  if (next === null) return false;
  take.stage = next;
  if (event === "retried") take.attempt += 1;
  if (next !== "failed") take.failure = null;
  return true;
}
