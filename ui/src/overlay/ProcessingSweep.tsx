import { useRef } from "react";
import { setStyle } from "./frameClock";
import { useFrameAnimation } from "./useFrameAnimation";

/**
 * The sweeping block's place: from just left of the track to just right of it, once a second.
 * One element's place is all that changes, which the web view keeps nothing of (unlike the many
 * bars of the level meter) and repaints more cheaply than a canvas as wide as the track.
 */
const drawSweep = (block: HTMLElement, elapsedMs: number) =>
  setStyle(block, "left", `${((-100 + 400 * ((elapsedMs % 1000) / 1000)) / 3).toFixed(1)}%`);

/** A thin track with a block sweeping left to right once a second while `running`. */
export function ProcessingSweep({ running, hidden }: { running: boolean; hidden: boolean }) {
  const block = useRef<HTMLDivElement>(null);
  useFrameAnimation(block, running, drawSweep);
  return (
    <div
      data-testid="processing-sweep"
      hidden={hidden}
      className="relative h-1 w-full overflow-hidden rounded-full bg-white/10"
    >
      <div
        ref={block}
        className="absolute inset-y-0 w-1/3 rounded-full bg-linear-to-r from-purple-500 to-blue-400"
        style={{ left: "-33.3%" }}
      />
    </div>
  );
}
