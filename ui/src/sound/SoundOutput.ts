/** What the sounds need of the page's Web Audio context. */
export interface AudioContextLike {
  readonly state: string;
  readonly destination: AudioNode;
  decodeAudioData(data: ArrayBuffer): Promise<AudioBuffer>;
  createBufferSource(): AudioBufferSourceNode;
  createGain(): GainNode;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  close(): Promise<void>;
}

/** One sound playing; stopping it ends it at once. */
export interface Voice {
  stop(): void;
}

/**
 * The output is suspended this long after the last sound ends. A running output keeps the web
 * view's audio threads busy (about 3 % of a core here) whether or not it plays; a suspended one
 * costs nothing.
 */
export const SUSPEND_AFTER_MS = 800;

/** Resumes a context that is not running; a refusal is ignored (a cue is never worth an error). */
function resume(context: AudioContextLike): void {
  if (context.state !== "running") void context.resume().catch(() => undefined);
}

/**
 * The page's audio output for the cues: a Web Audio context that plays buffers decoded once.
 * It is opened by the first cue and then kept, suspended between cues; `wake` resumes it ahead
 * of a cue, which is then heard about 75 ms after the wake instead of about 120 ms after a
 * fresh output is opened.
 * A kept output stays bound to the sound server it was opened on, and resuming it once that
 * server has gone away blocks the page; so it is dropped (`drop`) when the core reports the
 * server lost, and the next cue opens a new one.
 */
export class SoundOutput {
  private context: AudioContextLike | null = null;
  private playing = 0;
  private suspendTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly createContext: () => AudioContextLike) {}

  async decode(data: ArrayBuffer): Promise<AudioBuffer> {
    this.cancelSuspend();
    try {
      return await this.open().decodeAudioData(data);
    } finally {
      this.scheduleSuspend();
    }
  }

  /** Plays `buffer` from `offset` seconds into it. */
  play(buffer: AudioBuffer, volume: number, offset = 0): Voice {
    const context = this.open();
    this.cancelSuspend();
    resume(context);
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
      if (context !== this.context) return; // dropped meanwhile
      this.playing--;
      this.scheduleSuspend();
    };
    source.start(0, offset);
    return { stop: () => source.stop() };
  }

  /**
   * Starts resuming the kept output, so that a cue played shortly after is heard sooner; it is
   * suspended again if no cue follows. False when there is no output to wake.
   */
  wake(): boolean {
    const context = this.context;
    if (!context || context.state === "closed") return false;
    resume(context);
    this.scheduleSuspend();
    return true;
  }

  /** Closes the kept output (a sound still playing ends); the next cue opens a new one. */
  drop(): void {
    this.cancelSuspend();
    const context = this.context;
    this.context = null;
    this.playing = 0;
    if (context && context.state !== "closed") void context.close().catch(() => undefined);
  }

  private open(): AudioContextLike {
    if (this.context?.state === "closed") this.context = null;
    this.context ??= this.createContext();
    return this.context;
  }

  private scheduleSuspend(): void {
    this.cancelSuspend();
    if (this.playing > 0) return;
    this.suspendTimer = setTimeout(() => {
      this.suspendTimer = null;
      const context = this.context;
      if (this.playing > 0 || context?.state !== "running") return;
      void context.suspend().catch(() => undefined);
    }, SUSPEND_AFTER_MS);
  }

  private cancelSuspend(): void {
    if (this.suspendTimer) clearTimeout(this.suspendTimer);
    this.suspendTimer = null;
  }
}
