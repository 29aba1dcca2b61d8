import type { HotkeyMode } from "../settings";

/** A release sooner than this after the press is a tap: the recording goes on. */
export const TAP_MS = 300;

export type HoldDecision = "stop" | "keep";

/**
 * The hold-to-talk rule. In "hold" mode the press that starts a recording is followed: its
 * release stops the recording, unless it came within TAP_MS (a tap), which leaves the recording
 * running until the next press, as in "toggle" mode.
 */
export class HoldToTalk {
  private press: { at: number; releasedAt: number | null } | null = null;

  /** A press that starts a recording. */
  started(at: number, mode: HotkeyMode): void {
    this.press = mode === "hold" ? { at, releasedAt: null } : null;
  }

  /** The followed press is over (the recording stopped, was cancelled or never started). */
  clear(): void {
    this.press = null;
  }

  /** The hotkey was released; `recording` tells whether the recording has started yet. */
  released(at: number, recording: boolean): HoldDecision {
    const press = this.press;
    if (!press || press.releasedAt !== null) return "keep";
    press.releasedAt = at;
    return recording ? this.decide() : "keep";
  }

  /** The recording has started; a release that came meanwhile is decided now. */
  recordingStarted(): HoldDecision {
    return this.press?.releasedAt != null ? this.decide() : "keep";
  }

  private decide(): HoldDecision {
    const press = this.press;
    this.press = null;
    if (!press || press.releasedAt === null) return "keep";
    return press.releasedAt - press.at >= TAP_MS ? "stop" : "keep";
  }
}
