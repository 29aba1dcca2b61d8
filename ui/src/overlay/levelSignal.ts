import { frameDue } from "./frameClock";

/**
 * The latest input level (0..1), held outside React: the core reports it for every captured
 * buffer (about 20 a second, in batches of a frame), and the meters read it on the overlay's
 * frame clock instead of re-rendering the page for every reading. A new reading lets the clock
 * draw its frame at once (see `frameDue`). Shared by every level meter (overlay, microphone
 * test).
 */
export interface LevelSignal {
  get(): number;
}

export class LevelStore implements LevelSignal {
  private value = 0;

  get = (): number => this.value;

  set(value: number): void {
    this.value = value;
    frameDue();
  }
}
