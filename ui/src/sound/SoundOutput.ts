/** What the sounds need of the page's Web Audio context. */
export interface AudioContextLike {
  readonly state: string;
  readonly destination: AudioNode;
  decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer>;
  createBufferSource(): AudioBufferSourceNode;
  createGain(): GainNode;
  resume(): Promise<void>;
  suspend(): Promise<void>;
}

/** One sound playing; stopping it ends it at once. */
export interface Voice {
  stop(): void;
}

/** The output stays open this long after the last sound ends, then it is suspended. */
export const SUSPEND_AFTER_MS = 3000;

/**
 * The page's audio output for the cues: one Web Audio context that decodes each file once and
 * plays the decoded buffers. The context is suspended whenever no cue has played for a few
 * seconds, so an idle overlay keeps no audio stream running; resuming it takes a few
 * milliseconds, well within the moment a start cue must begin.
 */
export class SoundOutput {
  private context: AudioContextLike | null = null;
  private playing = 0;
  private suspendTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly createContext: () => AudioContextLike) {}

  async decode(data: ArrayBuffer): Promise<AudioBuffer> {
    const buffer = await this.open().decodeAudioData(data);
    this.scheduleSuspend();
    return buffer;
  }

  play(buffer: AudioBuffer, volume: number): Voice {
    const context = this.open();
    this.cancelSuspend();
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
      this.scheduleSuspend();
    };
    source.start();
    return { stop: () => source.stop() };
  }

  private open(): AudioContextLike {
    this.context ??= this.createContext();
    return this.context;
  }

  private scheduleSuspend(): void {
    this.cancelSuspend();
    if (this.playing > 0) return;
    this.suspendTimer = setTimeout(() => {
      this.suspendTimer = null;
      if (this.playing === 0) void this.context?.suspend().catch(() => undefined);
    }, SUSPEND_AFTER_MS);
  }

  private cancelSuspend(): void {
    if (this.suspendTimer) clearTimeout(this.suspendTimer);
    this.suspendTimer = null;
  }
}
