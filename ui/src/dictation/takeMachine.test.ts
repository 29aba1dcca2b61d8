import { describe, expect, it } from "vitest";
import { advance, newTake, nextStage, type TakeEvent, type TakeStage } from "./takeMachine";

const STAGES: TakeStage[] = ["transcribing", "polishing", "delivering", "failed", "done"];
const EVENTS: TakeEvent[] = ["transcribed", "ready", "delivered", "failed", "retried", "dismissed"];

// Every pair that moves a take; every other pair leaves it where it is.
const MOVES: Record<string, TakeStage> = {
  "transcribing transcribed": "polishing",
  "transcribing ready": "delivering",
  "transcribing failed": "failed",
  "polishing ready": "delivering",
  "polishing failed": "failed",
  "delivering delivered": "done",
  "delivering failed": "failed",
  "failed retried": "transcribing",
  "failed dismissed": "done",
};

describe("a take's stages", () => {
  it.each(STAGES.flatMap((stage) => EVENTS.map((event) => [stage, event] as const)))(
    "%s + %s",
    (stage, event) => {
      expect(nextStage(stage, event)).toBe(MOVES[`${stage} ${event}`] ?? null);
    },
  );

  it("a retry is a new attempt and clears the failure; a done take never moves again", () => {
    const take = newTake("3", 4);
    expect(advance(take, "failed")).toBe(true);
    take.failure = "Cancelled";
    expect(advance(take, "retried")).toBe(true);
    expect(take).toMatchObject({ stage: "transcribing", attempt: 2, failure: null });
    expect(advance(take, "ready") && advance(take, "delivered")).toBe(true);
    for (const event of EVENTS) expect(advance(take, event)).toBe(false);
    expect(take.stage).toBe("done");
  });
});
