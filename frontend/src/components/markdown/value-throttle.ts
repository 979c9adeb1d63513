/**
 * Passes a changing value on at most once per interval while active: a new
 * value shows at once when the interval has passed since the last shown
 * one, else a timer shows the newest value when the interval is over (a
 * newer value replaces the pending one; the timer is not pushed back).
 * While inactive every value shows at once.
 */
export interface ThrottleClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const systemClock: ThrottleClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class ValueThrottle<T> {
  private lastShownAt = Number.NEGATIVE_INFINITY;
  private timer: unknown = null;
  private pending: { value: T } | null = null;

  constructor(
    private readonly intervalMs: number,
    private readonly show: (value: T) => void,
    private readonly clock: ThrottleClock = systemClock,
  ) {}

  push(value: T, active: boolean): void {
    const now = this.clock.now();
    if (!active || now - this.lastShownAt >= this.intervalMs) {
      this.cancel();
      this.emit(value, now);
      return;
    }
    this.pending = { value };
    if (this.timer === null) {
      this.timer = this.clock.setTimeout(() => {
        this.timer = null;
        const next = this.pending;
        this.pending = null;
        if (next) this.emit(next.value, this.clock.now());
      }, this.intervalMs - (now - this.lastShownAt));
    }
  }

  cancel(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
  }

  private emit(value: T, at: number): void {
    this.lastShownAt = at;
    this.show(value);
  }
}
