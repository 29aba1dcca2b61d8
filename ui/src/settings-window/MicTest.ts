import { CoreCommand, CoreEvent, invoke, listen, type UnlistenFn } from "../bridge";

type FrameScheduler = (callback: () => void) => void;

const nextFrame: FrameScheduler = (callback) =>
  typeof requestAnimationFrame === "function"
    ? void requestAnimationFrame(() => callback())
    : void setTimeout(callback, 16);

/** The settings device "default" is the system default input, sent as null. */
export const micTestDeviceId = (audioDevice: string) =>
  audioDevice === "default" ? null : audioDevice;

/**
 * The settings view's microphone test: starts the core's test stream and turns its
 * "mic-test-level" events into `level` (the reading times 5, at most 1). Readings arrive about
 * a hundred times a second; listeners hear of them at most once per frame.
 */
export class MicTest {
  private level = 0;
  private readonly listeners = new Set<() => void>();
  private unlisten: UnlistenFn | null = null;
  /** Counts starts and stops, so a start overtaken by a stop or a restart keeps no listener. */
  private run = 0;
  private framePending = false;

  constructor(private readonly scheduleFrame: FrameScheduler = nextFrame) {}

  getState = (): number => this.level;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  async start(audioDevice: string): Promise<void> {
    const run = ++this.run;
    this.dropSubscription();
    try {
      await invoke<null>(CoreCommand.startMicTest, { deviceId: micTestDeviceId(audioDevice) });
    } catch (error) {
      console.error("Failed to start mic test:", error);
    }
    if (run !== this.run) return;
    const unlisten = await listen<unknown>(CoreEvent.micTestLevel, ({ payload }) => {
      if (typeof payload === "number" && Number.isFinite(payload)) {
        this.setLevel(Math.min(1, Math.max(0, payload * 5)));
      }
    });
    if (run !== this.run) unlisten();
    else this.unlisten = unlisten;
  }

  /** Stops the core's test (failures ignored), drops the subscription and rests the meter. */
  async stop(): Promise<void> {
    this.run++;
    this.dropSubscription();
    this.setLevel(0);
    await invoke<null>(CoreCommand.stopMicTest).catch(() => undefined);
  }

  private dropSubscription(): void {
    this.unlisten?.();
    this.unlisten = null;
  }

  private setLevel(level: number): void {
    if (level === this.level) return;
    this.level = level;
    if (this.framePending) return;
    this.framePending = true;
    this.scheduleFrame(() => {
      this.framePending = false;
      for (const listener of [...this.listeners]) listener();
    });
  }
}
