import { describe, expect, it } from "vitest";
import { motivationStorageKey, pickMotivationIndex, readStoredMotivationIndex } from "./motivation";

const fixed = (value: number) => () => value;
const justBelowOne = 1 - Number.EPSILON / 2;

describe("pickMotivationIndex", () => {
  it.each([
    // count, previous, random, expected
    [0, null, 0.5, 0],
    [1, 0, 0.99, 0],
    [1, null, justBelowOne, 0],
    [2, 1, 0, 0],
    [2, 1, justBelowOne, 0],
    [2, 0, 0, 1],
    [20, null, 0, 0],
    [20, null, justBelowOne, 19],
    [20, 19, justBelowOne, 18],
    [20, 5, 0.25, 4],
    [20, 5, 0.3, 6],
  ])("count %i, previous %s, random %f → %i", (count, previous, random, expected) => {
    expect(pickMotivationIndex(count, previous, fixed(random))).toBe(expected);
  });

  it.each([25, -1, 1.5, null, undefined])("a previous index of %s allows any line", (previous) => {
    expect(pickMotivationIndex(20, previous, fixed(0))).toBe(0);
    expect(pickMotivationIndex(20, previous, fixed(justBelowOne))).toBe(19);
  });

  it("never repeats the previous line and reaches every other line", () => {
    for (let previous = 0; previous < 5; previous += 1) {
      const seen = new Set<number>();
      for (let step = 0; step < 4; step += 1) seen.add(pickMotivationIndex(5, previous, fixed((step + 0.5) / 4)));
      expect(seen.has(previous)).toBe(false);
      expect(seen.size).toBe(4);
    }
  });
});

describe("readStoredMotivationIndex", () => {
  const storage = (value: string | null) => ({ getItem: (key: string) => (key === motivationStorageKey ? value : null) });
  it.each([
    ["3", 3],
    ["25", 25],
    [null, null],
    ["", null],
    ["x", null],
    ["1.5", null],
    ["-1", null],
  ])("%s reads as %s", (stored, expected) => {
    expect(readStoredMotivationIndex(storage(stored))).toBe(expected);
  });

  it("reads an unreadable storage as none", () => {
    expect(readStoredMotivationIndex({ getItem: () => { throw new Error("denied"); } })).toBeNull();
    expect(readStoredMotivationIndex(undefined)).toBeNull();
  });
});
