import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SoundOutput, SUSPEND_AFTER_MS, type AudioContextLike } from "./SoundOutput";
import { clampVolume, leadingSilence, SoundPlayer } from "./SoundPlayer";

/** A decoded mono sound at 1 kHz with these samples. */
function decodedSound(samples: number[]): AudioBuffer {
  const data = Float32Array.from(samples);
  return {
    length: data.length,
    numberOfChannels: 1,
    sampleRate: 1000,
    getChannelData: () => data,
  } as unknown as AudioBuffer;
}

/** A Web Audio context that records what plays: each source's gain, start and stop. */
function fakeContext(samples = [0.5]) {
  const sources: {
    volume: number;
    started: boolean;
    offset: number;
    stopped: boolean;
    end(): void;
  }[] = [];
  const context = {
    state: "running",
    destination: {} as AudioNode,
    decodeAudioData: vi.fn(async () => decodedSound(samples)),
    createGain: () => ({ gain: { value: 1 }, connect: vi.fn(), disconnect: vi.fn() }),
    createBufferSource: () => {
      const entry = { volume: NaN, started: false, offset: NaN, stopped: false, end: () => {} };
      const node = {
        buffer: null,
        onended: null as (() => void) | null,
        connect: (gain: { gain: { value: number } }) => (entry.volume = gain.gain.value),
        disconnect: vi.fn(),
        start: (_when: number, offset: number) => {
          entry.started = true;
          entry.offset = offset;
        },
        stop: () => {
          entry.stopped = true;
          node.onended?.();
        },
      };
      entry.end = () => node.onended?.();
      sources.push(entry);
      return node;
    },
    resume: vi.fn(async () => void (context.state = "running")),
    suspend: vi.fn(async () => void (context.state = "suspended")),
    close: vi.fn(async () => void (context.state = "closed")),
  };
  return { context, sources };
}

/** A player on an output whose every opened context is kept in `contexts`, newest last. */
async function setup(fetchFile = vi.fn(async () => new ArrayBuffer(8)), samples = [0.5]) {
  const contexts: ReturnType<typeof fakeContext>[] = [];
  const output = new SoundOutput(() => {
    contexts.push(fakeContext(samples));
    return contexts.at(-1)!.context as unknown as AudioContextLike;
  });
  const player = new SoundPlayer("/assets/notification-start-abc.mp3", { fetchFile, output });
  await player.ready;
  return { contexts, output, player, fetchFile };
}

describe("SoundPlayer", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("fetches the file at once, decodes it at the first play only, and restarts each play", async () => {
    const { contexts, player, fetchFile } = await setup();
    expect(fetchFile).toHaveBeenCalledExactlyOnceWith("/assets/notification-start-abc.mp3");
    expect(contexts).toHaveLength(0); // no output and no decoding before a sound is wanted

    player.play(0.4);
    await vi.advanceTimersByTimeAsync(0);
    const [{ context, sources }] = contexts as [ReturnType<typeof fakeContext>];
    player.play(0.7); // still playing when the next start comes: cut off, started anew
    expect(sources.map(({ volume, started, stopped }) => ({ volume, started, stopped }))).toEqual([
      { volume: 0.4, started: true, stopped: true },
      { volume: 0.7, started: true, stopped: false },
    ]);
    expect(fetchFile).toHaveBeenCalledOnce();
    expect(context.decodeAudioData).toHaveBeenCalledOnce();
  });

  it("starts every play at the sound's first audible sample", async () => {
    const { contexts, player } = await setup(undefined, [0, 0.0004, -0.0009, 0, -0.2, 0.5, 0]);
    player.play();
    await vi.advanceTimersByTimeAsync(0);
    player.play();
    expect(contexts[0]!.sources.map(({ offset }) => offset)).toEqual([0.004, 0.004]);
  });

  it.each([
    ["sound from the first sample", [0.3, 0], 0],
    ["all silence", [0, 0.0001, 0], 0],
    ["nothing", [], 0],
  ])("plays %s from the start", (_case, samples, offset) => {
    expect(leadingSilence(decodedSound(samples))).toBe(offset);
  });

  it("plays only the latest of the plays asked for while the first decoding runs", async () => {
    const { contexts, player } = await setup();
    player.play(0.2);
    player.play(0.9);
    await vi.advanceTimersByTimeAsync(0);
    expect(contexts[0]!.sources.map(({ volume }) => volume)).toEqual([0.9]);
  });

  it("keeps the output suspended between sounds, wakes it on request, opens anew once dropped", async () => {
    const { contexts, output, player } = await setup();
    expect(output.wake()).toBe(false); // nothing to wake before the first sound
    player.play();
    await vi.advanceTimersByTimeAsync(0);
    const [{ context, sources }] = contexts as [ReturnType<typeof fakeContext>];
    sources[0]!.end();
    await vi.advanceTimersByTimeAsync(SUSPEND_AFTER_MS);
    expect(context.state).toBe("suspended"); // idle after a cue, but kept

    expect(output.wake()).toBe(true);
    expect(context.state).toBe("running");
    await vi.advanceTimersByTimeAsync(SUSPEND_AFTER_MS);
    expect(context.state).toBe("suspended"); // no sound followed the wake

    player.play();
    await vi.advanceTimersByTimeAsync(SUSPEND_AFTER_MS * 2);
    expect(context.state).toBe("running"); // not while the sound plays
    player.play(); // cuts the sound before off and keeps the output
    sources[2]!.end();
    await vi.advanceTimersByTimeAsync(SUSPEND_AFTER_MS);
    expect(context.state).toBe("suspended");
    expect(contexts).toHaveLength(1);

    // The sound server went away: the kept output is closed, even mid-sound, and never resumed.
    player.play();
    const resumes = context.resume.mock.calls.length;
    output.drop();
    expect(context.state).toBe("closed");
    expect(output.wake()).toBe(false);
    player.play();
    expect(context.resume).toHaveBeenCalledTimes(resumes);
    expect(contexts).toHaveLength(2);
    sources[3]!.end(); // the dropped output's sound ends late: the new output keeps playing
    await vi.advanceTimersByTimeAsync(SUSPEND_AFTER_MS);
    expect(contexts[1]!.context.state).toBe("running");

    // A context that was closed behind the output's back is not used again.
    contexts[1]!.context.state = "closed";
    player.play();
    expect(contexts).toHaveLength(3);
    expect(contexts[2]!.sources).toHaveLength(1);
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

  it("ignores a failed fetch or decode and a failing playback", async () => {
    const failedFetch = await setup(vi.fn(() => Promise.reject(new Error("not found"))));
    expect(() => failedFetch.player.play()).not.toThrow();
    await vi.advanceTimersByTimeAsync(0);
    expect(failedFetch.contexts).toHaveLength(0);

    const { contexts, player } = await setup();
    player.play();
    await vi.advanceTimersByTimeAsync(0);
    contexts[0]!.context.createBufferSource = () => {
      throw new Error("NotSupportedError");
    };
    expect(() => player.play()).not.toThrow();
  });
});
