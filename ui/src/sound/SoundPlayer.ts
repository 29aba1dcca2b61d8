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

/** Below this level (about -60 dBFS) a sample is silence. */
const SILENCE = 0.001;

/**
 * Seconds of silence before the sound's first audible sample: an MP3 starts with its encoder's
 * delay (23 ms in the start cue), which would only hold the cue back.
 */
export function leadingSilence(buffer: AudioBuffer): number {
  let first = buffer.length;
  for (let channel = 0; channel < buffer.numberOfChannels; channel++) {
    const index = buffer.getChannelData(channel).findIndex((sample) => Math.abs(sample) >= SILENCE);
    if (index >= 0 && index < first) first = index;
  }
  return first === buffer.length ? 0 : first / buffer.sampleRate;
}

/**
 * One reusable player for one short sound: the file is fetched when the player is made and
 * decoded at its first play, once; every play starts the decoded sound from its first audible
 * sample (a sound still playing is cut off). Decoding loads the web view's media stack (about
 * 15 MiB), which a page that has not yet played a cue does not need.
 * Failures (fetch, decode, playback) are ignored: a cue is never worth an error.
 */
export class SoundPlayer {
  private readonly file: Promise<ArrayBuffer | null>;
  private decoding: Promise<AudioBuffer | null> | null = null;
  private buffer: AudioBuffer | null = null;
  private leadIn = 0;
  private voice: Voice | null = null;
  private latestPlay = 0;
  /** Settles once the file is fetched (or failed to be). */
  readonly ready: Promise<void>;

  constructor(
    url: string,
    private readonly deps: SoundPlayerDeps,
  ) {
    this.file = deps.fetchFile(url).catch(() => null);
    this.ready = this.file.then(() => undefined);
  }

  play(volume = 0.5): void {
    const play = ++this.latestPlay;
    if (this.buffer) return this.start(this.buffer, volume);
    void this.decoded().then((buffer) => {
      if (buffer && play === this.latestPlay) this.start(buffer, volume);
    });
  }

  private decoded(): Promise<AudioBuffer | null> {
    this.decoding ??= this.file
      .then((data) => (data ? this.deps.output.decode(data) : null))
      .then((buffer) => {
        if (buffer) this.leadIn = leadingSilence(buffer);
        return (this.buffer = buffer);
      })
      .catch(() => null);
    return this.decoding;
  }

  private start(buffer: AudioBuffer, volume: number): void {
    try {
      this.voice?.stop();
    } catch {
      // already ended
    }
    try {
      this.voice = this.deps.output.play(buffer, clampVolume(volume), this.leadIn);
    } catch {
      this.voice = null; // ignored, see above
    }
  }
}
