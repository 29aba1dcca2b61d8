import startSoundUrl from "@assets/notification-start.mp3";
import stopSoundUrl from "@assets/notification-stop.mp3";
import { SoundPlayer } from "./SoundPlayer";

export interface Sounds {
  playStartSound(volume?: number): void;
  playStopSound(volume?: number): void;
}

let players: { start: SoundPlayer; stop: SoundPlayer } | null = null;

/** Creates and preloads the two players; called once when the interface loads. */
export function initSounds(): void {
  players ??= { start: new SoundPlayer(startSoundUrl), stop: new SoundPlayer(stopSoundUrl) };
}

export const sounds: Sounds = {
  playStartSound: (volume = 0.5) => players?.start.play(volume),
  playStopSound: (volume = 0.5) => players?.stop.play(volume),
};
