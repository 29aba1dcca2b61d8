import type { SoundOutput, Voice } from "./SoundOutput";

export interface SoundPlayerDeps {
  fetchFile: (url: string) => Promise<ArrayBuffer>;
  output: SoundOutput;
}

/** Limits a volume to 0..1; anything that is not a number plays at the default 0.5. */
export function clampVolume(volume: number): number {
  if (!Number.isFinite(volume)) return 0.5;
  return Math.min(1, Math.max(0, volume));
}

/**
 * One reusable player for one short sound: the file is fetched and decoded once, and every
 * play starts the decoded sound from its beginning (a sound still playing is cut off).
 * Failures (fetch, decode, playback) are ignored: a cue is never worth an error.
 */
export class SoundPlayer {
  private buffer: AudioBuffer | null = null;
  private voice: Voice | null = null;
  readonly ready: Promise<void>;

  constructor(
    url: string,
    private readonly deps: SoundPlayerDeps,
  ) {
    this.ready = deps
      .fetchFile(url)
      .then((data) => deps.output.decode(data))
      .then((buffer) => {
        this.buffer = buffer;
      })
      .catch(() => undefined);
  }

  play(volume = 0.5): void {
    if (!this.buffer) return;
    try {
      this.voice?.stop();
    } catch {
      // already ended
    }
    try {
      this.voice = this.deps.output.play(this.buffer, clampVolume(volume));
    } catch {
      this.voice = null; // ignored, see above
    }
  }
}
