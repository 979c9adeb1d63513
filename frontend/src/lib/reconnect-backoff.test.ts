import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backoffDelay, ReconnectBackoff, type BackoffPolicy } from "./reconnect-backoff";

const limited: BackoffPolicy = { baseDelayMs: 1000, maxDelayMs: 30000, maxAttempts: 5 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("backoffDelay", () => {
  it.each([
    [1, 0, 1000],
    [2, 0, 2000],
    [5, 0, 16000],
    [6, 0, 30000],
    [1, 0.5, 1500],
    [5, 0.999, 16999],
    [6, 0.999, 30000],
  ])("attempt %i with random %f waits %i ms", (attempt, random, delay) => {
    expect(backoffDelay({ baseDelayMs: 1000, maxDelayMs: 30000, jitterMs: 1000 }, attempt, () => random)).toBeCloseTo(delay, 6);
  });
});

describe("ReconnectBackoff", () => {
  it("runs one attempt at a time, each later than the last, until the attempts run out", async () => {
    const backoff = new ReconnectBackoff(limited);
    const runs: number[] = [];
    const scheduled: (number | null)[] = [];
    for (let i = 0; i < 6; i++) {
      const next = backoff.schedule((attempt) => runs.push(attempt));
      scheduled.push(next?.delayMs ?? null);
      expect(backoff.schedule(() => runs.push(-1))).toBeNull();
      await vi.runOnlyPendingTimersAsync();
    }
    expect(scheduled).toEqual([1000, 2000, 4000, 8000, 16000, null]);
    expect(runs).toEqual([1, 2, 3, 4, 5]);
    expect(backoff.exhausted).toBe(true);
    backoff.reset();
    expect(backoff.schedule(() => runs.push(1))?.attempt).toBe(1);
  });

  it.each([
    { when: "scheduled", countWhenRun: false, afterCancel: 1, next: 2 },
    { when: "run", countWhenRun: true, afterCancel: 0, next: 1 },
  ])("counted when $when, an attempt cancelled before it ran leaves the count at $afterCancel", async ({ countWhenRun, afterCancel, next }) => {
    const backoff = new ReconnectBackoff({ ...limited, countWhenRun });
    const run = vi.fn();
    backoff.schedule(run);
    backoff.cancel();
    await vi.runAllTimersAsync();
    expect(run).not.toHaveBeenCalled();
    expect(backoff.pending).toBe(false);
    expect(backoff.attempts).toBe(afterCancel);
    expect(backoff.nextAttempt).toBe(next);
  });
});
