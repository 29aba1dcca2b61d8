import startSoundUrl from "@assets/notification-start.mp3";
import stopSoundUrl from "@assets/notification-stop.mp3";
import { SoundOutput } from "./SoundOutput";
import { SoundPlayer } from "./SoundPlayer";

export interface Sounds {
  playStartSound(volume?: number): void;
  playStopSound(volume?: number): void;
  /** Starts waking the kept sound output ahead of a cue; false when none is open yet. */
  wakeOutput(): boolean;
  /** Drops the kept sound output: the sound server it was opened on has gone away. */
  dropOutput(): void;
}

async function fetchFile(url: string): Promise<ArrayBuffer> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response.arrayBuffer();
}

let players: { start: SoundPlayer; stop: SoundPlayer } | null = null;
let output: SoundOutput | null = null;

/**
 * Creates the two players (each decodes its file at its first play); called once when the
 * interface loads.
 */
export function initSounds(): void {
  if (players || typeof AudioContext === "undefined") return;
  output = new SoundOutput(() => new AudioContext({ latencyHint: "interactive" }));
  players = {
    start: new SoundPlayer(startSoundUrl, { fetchFile, output }),
    stop: new SoundPlayer(stopSoundUrl, { fetchFile, output }),
  };
}

export const sounds: Sounds = {
  playStartSound: (volume = 0.5) => players?.start.play(volume),
  playStopSound: (volume = 0.5) => players?.stop.play(volume),
  wakeOutput: () => output?.wake() ?? false,
  dropOutput: () => output?.drop(),
};
