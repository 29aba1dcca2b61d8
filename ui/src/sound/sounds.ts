import { CoreCommand, invoke } from "../bridge";

/** The start and stop cues; the core plays them through the sound server. */
export interface Sounds {
  playStartSound(volume?: number): void;
  playStopSound(volume?: number): void;
}

/** Limits a volume to 0..1; anything that is not a number plays at the default 0.5. */
export function clampVolume(volume: number): number {
  if (!Number.isFinite(volume)) return 0.5;
  return Math.min(1, Math.max(0, volume));
}

/**
 * Asks the core to play a cue from its start (the same cue still playing is cut off). Silence
 * asks for nothing, and a failure is ignored: a cue is never worth an error.
 */
function playCue(cue: "start" | "stop", volume: number): void {
  const level = clampVolume(volume);
  if (level === 0) return;
  void invoke(CoreCommand.playCue, { cue, volume: level }).catch(() => undefined);
}

export const sounds: Sounds = {
  playStartSound: (volume = 0.5) => playCue("start", volume),
  playStopSound: (volume = 0.5) => playCue("stop", volume),
};
