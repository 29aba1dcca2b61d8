import { describe, expect, it, vi } from "vitest";
import { clampVolume, SoundPlayer, type AudioLike } from "./SoundPlayer";

function fakeAudio(play: () => Promise<void> | void = () => Promise.resolve()) {
  const audio: AudioLike & { plays: { volume: number; from: number }[] } = {
    src: "",
    preload: "",
    volume: 1,
    currentTime: 0.3,
    plays: [],
    load: vi.fn(),
    play: vi.fn(() => {
      audio.plays.push({ volume: audio.volume, from: audio.currentTime });
      return play();
    }),
  };
  return audio;
}

describe("SoundPlayer", () => {
  it("fetches the file once into a blob URL, preloads it and restarts each play from 0", async () => {
    const audio = fakeAudio();
    const fetchFile = vi.fn(async () => new Blob(["mp3"]));
    const player = new SoundPlayer("/assets/notification-start-abc.mp3", {
      fetchFile,
      createObjectUrl: () => "blob:sonorix://localhost/1",
      createAudio: () => audio,
    });
    await player.ready;
    expect(fetchFile).toHaveBeenCalledExactlyOnceWith("/assets/notification-start-abc.mp3");
    expect(audio.src).toBe("blob:sonorix://localhost/1");
    expect(audio.preload).toBe("auto");
    expect(audio.load).toHaveBeenCalledOnce();

    player.play(0.4);
    audio.currentTime = 0.2; // still playing when the next start comes
    player.play(0.4);
    expect(audio.plays).toEqual([
      { volume: 0.4, from: 0 },
      { volume: 0.4, from: 0 },
    ]);
    expect(fetchFile).toHaveBeenCalledOnce();
  });

  it.each([
    [0, 0],
    [0.35, 0.35],
    [1.7, 1],
    [-2, 0],
    [Number.NaN, 0.5],
  ])("clamps volume %s to %s", (volume, expected) => {
    expect(clampVolume(volume)).toBe(expected);
  });

  it("ignores a failed fetch, a refused play and a throwing element", async () => {
    const refused = fakeAudio(() => Promise.reject(new DOMException("NotAllowedError")));
    const broken = fakeAudio(() => {
      throw new Error("NotSupportedError");
    });
    const players = [refused, broken].map(
      (audio) =>
        new SoundPlayer("/x.mp3", {
          fetchFile: () => Promise.reject(new Error("not found")),
          createObjectUrl: () => "blob:x",
          createAudio: () => audio,
        }),
    );
    await Promise.all(players.map((p) => p.ready));
    for (const player of players) expect(() => player.play()).not.toThrow();
    await Promise.resolve();
    expect(refused.plays).toHaveLength(1);
  });
});
