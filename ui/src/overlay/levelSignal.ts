/**
 * The latest input level (0..1), held outside React: the core reports it for every captured
 * buffer (about 100 a second), and the meters read it on their own frame clock instead of
 * re-rendering the page for every reading. Shared by every level meter (overlay, microphone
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
  }
}
