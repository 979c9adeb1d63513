import { describe, expect, it } from "vitest";
import { ValueThrottle, type ThrottleClock } from "./value-throttle";

/** A manual clock: timers fire when time is advanced past them. */
function manualClock() {
  let now = 1000;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let nextId = 1;
  const clock: ThrottleClock = {
    now: () => now,
    setTimeout: (run, ms) => {
      const id = nextId++;
      timers.push({ at: now + ms, run, id });
      return id;
    },
    clearTimeout: (id) => {
      timers = timers.filter((t) => t.id !== id);
    },
  };
  const advanceTo = (t: number) => {
    for (;;) {
      const due = timers.filter((timer) => timer.at <= t).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((timer) => timer !== due);
      now = due.at;
      due.run();
    }
    now = t;
  };
  return { clock, advanceTo };
}

describe("ValueThrottle", () => {
  it("shows at most one value per 80 ms while active, the newest when the interval is over", () => {
    const { clock, advanceTo } = manualClock();
    const shown: [number, string][] = [];
    const throttle = new ValueThrottle<string>(80, (value) => shown.push([clock.now() - 1000, value]), clock);
    const pushes: [number, string][] = [
      [0, "a"],
      [10, "ab"],
      [30, "abc"],
      [79, "abcd"],
      [100, "abcde"],
      [200, "abcdef"],
      [215, "abcdefg"],
    ];
    for (const [at, value] of pushes) {
      advanceTo(1000 + at);
      throttle.push(value, true);
    }
    advanceTo(1400);
    // At once at 0; the timer started at 10 is not pushed back by 30 or 79 and shows the newest at 80;
    // 100 waits for 160; 200 is 40 ms after 160, so it waits until 240 and 215 replaces it.
    expect(shown).toEqual([
      [0, "a"],
      [80, "abcd"],
      [160, "abcde"],
      [240, "abcdefg"],
    ]);
  });

  it("shows at once when the interval has passed, and always while inactive", () => {
    const { clock, advanceTo } = manualClock();
    const shown: string[] = [];
    const throttle = new ValueThrottle<string>(80, (value) => shown.push(value), clock);
    throttle.push("a", true);
    advanceTo(1010);
    throttle.push("ab", true);
    throttle.push("abc", false);
    expect(shown).toEqual(["a", "abc"]);
    advanceTo(1200);
    // The pending value was dropped when the stream stopped.
    expect(shown).toEqual(["a", "abc"]);
    throttle.push("x", true);
    expect(shown).toEqual(["a", "abc", "x"]);
  });
});
