import { describe, expect, it } from "vitest";
import { durationTone, hasRecordDuration, recordDurationOf } from "./record-duration";

describe("recordDurationOf", () => {
  it.each([
    [{ duration: 120, consume_time: 300 }, 120],
    [{ duration: -5, consume_time: 100 }, 0],
    [{ consume_time: 100 }, 100],
    [{ duration: null, consume_time: 42 }, 42],
    [{ duration: Number.NaN, consume_time: 42 }, 42],
    [{ duration: Number.NaN }, 0],
    [{ consume_time: -3 }, 0],
    [{}, 0],
  ])("%o lasts %i s", (record, expected) => {
    expect(recordDurationOf(record)).toBe(expected);
  });
});

describe("hasRecordDuration", () => {
  it.each([
    [{ duration: 0 }, true],
    [{ consume_time: 5 }, true],
    [{ duration: Number.NaN, consume_time: 5 }, true],
    [{ duration: Number.NaN }, false],
    [{ duration: null, consume_time: null }, false],
    [{}, false],
  ])("%o has a length: %s", (record, expected) => {
    expect(hasRecordDuration(record)).toBe(expected);
  });
});

describe("durationTone", () => {
  it.each([
    [0, "short"],
    [1799, "short"],
    [1800, "medium"],
    [5400, "medium"],
    [5401, "long"],
  ] as const)("%i s is %s", (seconds, tone) => {
    expect(durationTone(seconds)).toBe(tone);
  });
});
