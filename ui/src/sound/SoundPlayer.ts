/** What the player needs of an audio element. */
export interface AudioLike {
  src: string;
  preload: string;
  volume: number;
  currentTime: number;
  load(): void;
  play(): Promise<void> | void;
}

export interface SoundPlayerDeps {
  fetchFile: (url: string) => Promise<Blob>;
  createObjectUrl: (blob: Blob) => string;
  createAudio: () => AudioLike;
}

const defaultDeps: SoundPlayerDeps = {
  fetchFile: async (url) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return response.blob();
  },
  createObjectUrl: (blob) => URL.createObjectURL(blob),
  createAudio: () => new Audio(),
};

/** Limits a volume to 0..1; anything that is not a number plays at the default 0.5. */
export function clampVolume(volume: number): number {
  if (!Number.isFinite(volume)) return 0.5;
  return Math.min(1, Math.max(0, volume));
}

/**
 * One reusable player for one short sound. The web view cannot play media straight from the
 * app's custom scheme, so the file is fetched once into a blob URL and preloaded from there.
 * Failures (fetch, decode, autoplay refusal) are ignored: a cue is never worth an error.
 */
export class SoundPlayer {
  private readonly audio: AudioLike;
  readonly ready: Promise<void>;

  constructor(url: string, deps: SoundPlayerDeps = defaultDeps) {
    this.audio = deps.createAudio();
    this.audio.preload = "auto";
    this.ready = deps
      .fetchFile(url)
      .then((blob) => {
        this.audio.src = deps.createObjectUrl(blob);
        this.audio.load();
      })
      .catch(() => undefined);
  }

  play(volume = 0.5): void {
    try {
      this.audio.volume = clampVolume(volume);
      this.audio.currentTime = 0;
      const started = this.audio.play();
      if (started) started.catch(() => undefined);
    } catch {
      // ignored, see above
    }
  }
}
