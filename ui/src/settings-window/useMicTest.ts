import { useEffect, useState } from "react";
import { MicTest } from "./MicTest";

/**
 * Runs the microphone test while the view is open: started on opening and again whenever the
 * device changes, stopped on closing, when the view goes away and before the page unloads.
 */
export function useMicTest(isOpen: boolean, audioDevice: string): MicTest {
  const [micTest] = useState(() => new MicTest());

  useEffect(() => {
    if (!isOpen) return;
    void micTest.start(audioDevice);
    return () => void micTest.stop();
  }, [micTest, isOpen, audioDevice]);

  useEffect(() => {
    if (!isOpen) return;
    const stopBeforeUnload = () => void micTest.stop();
    window.addEventListener("pagehide", stopBeforeUnload);
    return () => window.removeEventListener("pagehide", stopBeforeUnload);
  }, [micTest, isOpen]);

  return micTest;
}
