/** How long the overlay stays above other windows once a dictation's result, error or notice shows. */
export const RESULT_ABOVE_MS = 4000;

/**
 * The overlay's place above the other windows: raised while a dictation runs, kept there while
 * what the dictation ended with can be read, then let go so that other windows may cover it.
 */
export class OverlayBand {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly letGo: () => Promise<void>) {}

  /** A dictation starts (and raises the overlay itself): a pending let-go no longer applies. */
  keep(): void {
    this.clear();
  }

  /** The dictation ended with something to read: let go once it has shown for a while. */
  letGoLater(): void {
    this.clear();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.letGo();
    }, RESULT_ABOVE_MS);
  }

  /** Nothing to read (a cancelled recording): let go at once. */
  letGoNow(): Promise<void> {
    this.clear();
    return this.letGo();
  }

  dispose(): void {
    this.clear();
  }

  private clear(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
