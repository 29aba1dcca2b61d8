/** What the sounds need of the page's Web Audio context. */
export interface AudioContextLike {
  readonly state: string;
  readonly destination: AudioNode;
  decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer>;
  createBufferSource(): AudioBufferSourceNode;
  createGain(): GainNode;
  resume(): Promise<void>;
  close(): Promise<void>;
}

/** One sound playing; stopping it ends it at once. */
export interface Voice {
  stop(): void;
}

/**
 * The output stays open this long after the last sound ends, then it is closed. An open output
 * keeps the web view's audio threads busy (about 3 % of a core here) whether or not it plays,
 * so it closes soon after a cue; the next cue opens a new one within the start cue's budget.
 */
export const CLOSE_AFTER_MS = 800;

/**
 * The page's audio output for the cues: a Web Audio context that plays buffers decoded once.
 * The context is closed shortly after the last cue has ended and a new one is opened
 * for the next cue, so an idle overlay keeps no audio stream and no connection to the sound
 * server. That also carries the cues over a restart of the sound server: a context kept
 * across it (even a suspended one) stays bound to the server that went away, and resuming it
 * can block the page.
 */
export class SoundOutput {
  private context: AudioContextLike | null = null;
  private playing = 0;
  private closeTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly createContext: () => AudioContextLike) {}

  async decode(data: ArrayBuffer): Promise<AudioBuffer> {
    this.cancelClose();
    try {
      return await this.open().decodeAudioData(data);
    } finally {
      this.scheduleClose();
    }
  }

  /** Plays `buffer` from `offset` seconds into it. */
  play(buffer: AudioBuffer, volume: number, offset = 0): Voice {
    const context = this.open();
    this.cancelClose();
    if (context.state !== "running") void context.resume().catch(() => undefined);
    const gain = context.createGain();
    gain.gain.value = volume;
    gain.connect(context.destination);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    this.playing++;
    source.onended = () => {
      source.disconnect();
      gain.disconnect();
      this.playing--;
      this.scheduleClose();
    };
    source.start(0, offset);
    return { stop: () => source.stop() };
  }

  private open(): AudioContextLike {
    if (this.context?.state === "closed") this.context = null;
    this.context ??= this.createContext();
    return this.context;
  }

  private scheduleClose(): void {
    this.cancelClose();
    if (this.playing > 0) return;
    this.closeTimer = setTimeout(() => {
      this.closeTimer = null;
      if (this.playing > 0 || !this.context) return;
      const context = this.context;
      this.context = null;
      void context.close().catch(() => undefined);
    }, CLOSE_AFTER_MS);
  }

  private cancelClose(): void {
    if (this.closeTimer) clearTimeout(this.closeTimer);
    this.closeTimer = null;
  }
}
