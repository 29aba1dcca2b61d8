import { useCallback, useEffect, useRef, useState } from "react";
import { CoreCommand, CoreEvent, invoke, listen } from "../bridge";
import { LevelStore, type LevelSignal } from "../overlay/levelSignal";

export interface MicTest {
  /** The test stream runs and its levels are shown. */
  testing: boolean;
  /** The last "mic-test-level" payload, as reported (not scaled); 0 while no test runs. */
  level: LevelSignal;
  /** The test button: starts the test, or stops a running one. */
  toggle: () => Promise<void>;
  /** Stops a running (or starting) test before the wizard changes step. */
  stop: () => Promise<void>;
}

const deviceIdOf = (audioDevice: string) => (audioDevice === "default" ? null : audioDevice);

/**
 * The microphone test of the wizard's hardware step. Level readings arrive about a hundred
 * times a second; they are kept outside React, and the meter reads the latest on its own frame
 * clock, so a reading costs no render. A test still running when the view goes away is stopped.
 */
export function useMicTest(audioDevice: string): MicTest {
  const [testing, setTesting] = useState(false);
  const [level] = useState(() => new LevelStore());
  const running = useRef(false);
  // Bumped by every stop: a start that was still on its way when a stop came is undone.
  const generation = useRef(0);
  const busy = useRef(false);

  const settleStopped = useCallback(() => {
    running.current = false;
    setTesting(false);
    level.set(0);
  }, [level]);

  useEffect(() => {
    let unlisten: (() => void) | null = null;
    let gone = false;
    void listen<number>(CoreEvent.micTestLevel, ({ payload }) => {
      if (running.current) level.set(payload);
    }).then((stopListening) => {
      if (gone) stopListening();
      else unlisten = stopListening;
    });
    return () => {
      gone = true;
      unlisten?.();
      generation.current++;
      if (running.current) {
        running.current = false;
        invoke(CoreCommand.stopMicTest).catch((error: unknown) =>
          console.error("Failed to stop mic test:", error),
        );
      }
    };
  }, [level]);

  const toggle = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      if (running.current) {
        await invoke(CoreCommand.stopMicTest);
        settleStopped();
        return;
      }
      const startedIn = generation.current;
      await invoke(CoreCommand.startMicTest, { deviceId: deviceIdOf(audioDevice) });
      if (startedIn !== generation.current) {
        // The wizard moved on (or closed) while the stream was starting.
        await invoke(CoreCommand.stopMicTest);
        return;
      }
      running.current = true;
      setTesting(true);
    } catch (error) {
      console.error("Failed to toggle mic test:", error);
      settleStopped();
    } finally {
      busy.current = false;
    }
  }, [audioDevice, settleStopped]);

  const stop = useCallback(async () => {
    generation.current++;
    if (!running.current) return;
    try {
      await invoke(CoreCommand.stopMicTest);
    } catch (error) {
      console.error("Failed to stop mic test:", error);
    }
    settleStopped();
  }, [settleStopped]);

  return { testing, level, toggle, stop };
}
