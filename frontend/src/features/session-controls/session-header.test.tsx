import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { elapsedDisplay, recordDurationSeconds, sessionTitleKey, useElapsedSeconds } from "./session-header";

afterEach(() => vi.useRealTimers());

describe("sessionTitleKey", () => {
  it.each([
    [1, 1, "interview.interviewInProgress"],
    [1, 2, "interview.writtenTestInProgress"],
    [2, 1, "interview.interviewFinished"],
    [2, 2, "interview.writtenTestFinished"],
    [3, 1, "interview.interviewReady"],
    [3, 2, "interview.writtenTestReady"],
    [4, 1, "interview.interviewPaused"],
    [4, 2, "interview.writtenTestPaused"],
    [9, 1, "interview.interviewError"],
    [null, 2, "interview.writtenTestError"],
  ])("status %s, type %s → %s", (status, type, key) => {
    expect(sessionTitleKey(status, type)).toBe(key);
  });
});

describe("recordDurationSeconds", () => {
  it.each([
    [{ duration: 90, start_time: 100, end_time: 1000 }, 90],
    [{ start_time: 100, end_time: 160 }, 60],
    [{ duration: "90", start_time: 100, end_time: 130 }, 30],
    [{ start_time: 200, end_time: 100 }, 0],
    [{ duration: -5 }, 0],
    [null, 0],
    [undefined, 0],
  ])("%o → %s", (info, seconds) => {
    expect(recordDurationSeconds(info)).toBe(seconds);
  });
});

describe("elapsedDisplay", () => {
  const info = { duration: 42, start_time: 0, end_time: 0 };
  it.each([
    [3, false, { kind: "none" }],
    [1, false, { kind: "seconds", seconds: 7 }],
    [1, true, { kind: "seconds", seconds: 42 }],
    [4, false, { kind: "seconds", seconds: 42 }],
    [2, false, { kind: "seconds", seconds: 42 }],
  ])("status %s, written test %s", (status, written, expected) => {
    expect(elapsedDisplay(status, written, 7, info)).toEqual(expected);
  });
});

describe("useElapsedSeconds", () => {
  it("counts the seconds since the start while running and stops counting when it stops", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(1_700_000_010_000));
    const { result, rerender } = renderHook(({ running }) => useElapsedSeconds(1_700_000_000, running), { initialProps: { running: true } });
    expect(result.current).toBe(10);
    act(() => void vi.advanceTimersByTime(3000));
    expect(result.current).toBe(13);
    rerender({ running: false });
    expect(result.current).toBe(0);
    act(() => void vi.advanceTimersByTime(3000));
    expect(result.current).toBe(0);
  });
});
