// The one factor every TypeScript test time-out is multiplied by, read the
// same way as scripts/timeout-scale: BRINDLOW_TIMEOUT_SCALE when set (scripts/test
// sets it for every suite), otherwise 3 on a machine with two cores or fewer
// (as this process may use them, so `taskset` counts), 2 with three or four
// (the suites that run side by side share them) and 1 elsewhere, raised
// to the load per core (rounded up, at most 6) when that is 2 or more.
// Time-outs bound hangs; they never measure speed.
import { availableParallelism, loadavg } from "node:os";

export function timeoutScale(): number {
  const set = process.env.BRINDLOW_TIMEOUT_SCALE;
  if (set !== undefined && set !== "") {
    const value = Number(set);
    if (!Number.isInteger(value) || value < 1) {
      throw new Error(`BRINDLOW_TIMEOUT_SCALE must be a whole number of 1 or more (it is "${set}")`);
    }
    return value;
  }
  const cores = availableParallelism();
  const base = cores <= 2 ? 3 : cores <= 4 ? 2 : 1;
  const perCore = Math.ceil(loadavg()[0]! / cores);
  return perCore >= 2 ? Math.max(base, Math.min(6, perCore)) : base;
}

/** `ms` scaled for this machine. */
export function scaled(ms: number): number {
  return ms * timeoutScale();
}
