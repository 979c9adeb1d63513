import { describe, expect, it } from "vitest";
import { analysisProgressAt } from "./analysis-progress-state";

describe("analysisProgressAt", () => {
  it.each([
    // elapsed ms, percent, remaining, stage
    [0, 0, "1:30", "Parsing resume content..."],
    [26_999, 29.998888888888887, "1:04", "Parsing resume content..."],
    [27_000, 30, "1:03", "Analyzing skill alignment..."],
    [54_000, 60, "0:36", "Generating interview questions..."],
    [80_950, 89.94444444444444, "0:10", "Generating interview questions..."],
    [81_000, 90, "0:09", "Almost done..."],
    [89_950, 99.94444444444444, "0:01", "Almost done..."],
    [90_000, 100, "0:00", "Almost done..."],
    [120_000, 100, "0:00", "Almost done..."],
  ])("after %i ms: %f per cent, %s left, %s", (elapsed, percent, remaining, stage) => {
    const state = analysisProgressAt(elapsed);
    expect(state.percent).toBeCloseTo(percent, 6);
    expect([state.remaining, state.stage]).toEqual([remaining, stage]);
  });

  it("counts minutes of a longer duration", () => {
    expect(analysisProgressAt(0, 185_000).remaining).toBe("3:05");
  });
});
