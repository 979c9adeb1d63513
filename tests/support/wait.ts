// Waiting on a condition in the TypeScript tests: poll until it holds, with a
// bounded time-out that grows on slow machines (timeout-scale.ts). The
// time-out bounds a hang; the wait ends as soon as the condition holds.
import { scaled } from "./timeout-scale.ts";

export interface WaitOptions {
  /** The bound before scaling, in milliseconds (default 20 s). */
  timeoutMs?: number;
  /** Pause between polls, in milliseconds (default 50). */
  intervalMs?: number;
}

/**
 * Polls `probe` until it returns a truthy value and returns that value. A
 * probe that throws counts as "not yet"; its last error is part of the
 * time-out's message, with `what` naming the awaited condition.
 */
export async function waitFor<T>(
  what: string,
  probe: () => T | Promise<T>,
  { timeoutMs = 20_000, intervalMs = 50 }: WaitOptions = {},
): Promise<NonNullable<T>> {
  const bound = scaled(timeoutMs);
  const deadline = Date.now() + bound;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value as NonNullable<T>;
      lastError = undefined;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const cause = lastError === undefined ? "" : `: ${lastError instanceof Error ? lastError.message : String(lastError)}`;
      throw new Error(`timed out after ${bound} ms waiting for ${what}${cause}`);
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}
