/**
 * Reconnection at growing delays: attempt n waits `baseDelayMs` · 2^(n−1)
 * (plus up to `jitterMs` at random), at most `maxDelayMs`; with `maxAttempts`
 * the attempts run out, until `reset`. One instance per connection; it holds
 * the count and the one pending timer.
 */

export interface BackoffPolicy {
  baseDelayMs: number;
  maxDelayMs: number;
  /** Attempts before giving up; none: without limit. */
  maxAttempts?: number;
  /** A random delay of up to this many milliseconds is added to each attempt (before the cap). */
  jitterMs?: number;
  /**
   * An attempt counts once its timer runs, so one cancelled before (the
   * connection was asked for anew) does not count; by default it counts
   * when it is scheduled.
   */
  countWhenRun?: boolean;
}

/** The delay before attempt `attempt` (1-based). */
export function backoffDelay(policy: BackoffPolicy, attempt: number, random: () => number = Math.random): number {
  const jitter = policy.jitterMs ? random() * policy.jitterMs : 0;
  return Math.min(policy.baseDelayMs * 2 ** (attempt - 1) + jitter, policy.maxDelayMs);
}

export class ReconnectBackoff {
  private count = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly policy: BackoffPolicy,
    private readonly random: () => number = Math.random,
  ) {}

  /** The attempts counted since the last `reset`. */
  get attempts(): number {
    return this.count;
  }

  /** The number the next attempt gets. */
  get nextAttempt(): number {
    return this.count + 1;
  }

  /** An attempt waits for its timer. */
  get pending(): boolean {
    return this.timer !== null;
  }

  /** No attempt is left (only with `maxAttempts`). */
  get exhausted(): boolean {
    return this.policy.maxAttempts !== undefined && this.count >= this.policy.maxAttempts;
  }

  /**
   * Schedules the next attempt: `run` is called with its number after its
   * delay. Nothing while one is pending or when the attempts are used up
   * (null); else the attempt's number and delay.
   */
  schedule(run: (attempt: number) => void): { attempt: number; delayMs: number } | null {
    if (this.timer !== null || this.exhausted) return null;
    const attempt = this.count + 1;
    const delayMs = backoffDelay(this.policy, attempt, this.random);
    if (!this.policy.countWhenRun) this.count = attempt;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.policy.countWhenRun) this.count = attempt;
      run(attempt);
    }, delayMs);
    return { attempt, delayMs };
  }

  /** The pending attempt, if any, does not run. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** The count starts again from 0 (a pending attempt stays scheduled). */
  reset(): void {
    this.count = 0;
  }
}
