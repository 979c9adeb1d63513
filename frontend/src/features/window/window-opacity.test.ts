import { describe, expect, it } from "vitest";
import { compositedOpacity, nearestValue, readOpacityPercent, saveOpacityPercent, snapOpacity, stepOpacity } from "./window-opacity";

function memoryStorage(initial: Record<string, string>) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
}

describe("opacity steps", () => {
  it.each([
    { x: 55, snapped: 50 },
    { x: 15, snapped: 10 },
    { x: 0, snapped: 10 },
    { x: 250, snapped: 100 },
    { x: Number.NaN, snapped: 100 },
  ])("snaps $x to $snapped (the earlier step on a tie)", ({ x, snapped }) => {
    expect(snapOpacity(x)).toBe(snapped);
  });

  it("draws 10 % as 20 % and every other step as itself", () => {
    expect(compositedOpacity(10)).toBe(20);
    expect(compositedOpacity(20)).toBe(20);
    expect(compositedOpacity(70)).toBe(70);
  });

  it("steps within the list", () => {
    expect(stepOpacity(100, 1)).toBe(100);
    expect(stepOpacity(15, -1)).toBe(10);
    expect(stepOpacity(50, 2)).toBe(70);
  });

  it("picks the nearest list value, the earliest on a tie, and the fallback for a non-finite value", () => {
    expect(nearestValue(75, [60, 70, 80, 90, 100], 100)).toBe(70);
    expect(nearestValue(Number.POSITIVE_INFINITY, [1, 2], 9)).toBe(9);
  });
});

describe("stored opacity", () => {
  it.each<{ name: string; stored: Record<string, string>; read: number; after: Record<string, string> }>([
    { name: "a step", stored: { app_opacity_percent_v2: "70" }, read: 70, after: { app_opacity_percent_v2: "70" } },
    { name: "not a step", stored: { app_opacity_percent_v2: "55" }, read: 100, after: { app_opacity_percent_v2: "100" } },
    { name: "blank", stored: { app_opacity_percent_v2: " " }, read: 100, after: { app_opacity_percent_v2: "100" } },
    { name: "legacy level 3", stored: { app_opacity: "3" }, read: 80, after: { app_opacity_percent_v2: "80" } },
    { name: "legacy percentage 75 (the tie goes down)", stored: { app_opacity: "75" }, read: 70, after: { app_opacity_percent_v2: "70" } },
    { name: "legacy text", stored: { app_opacity: "half" }, read: 100, after: { app_opacity_percent_v2: "100" } },
    { name: "both keys: the current one wins, the legacy one goes", stored: { app_opacity_percent_v2: "40", app_opacity: "2" }, read: 40, after: { app_opacity_percent_v2: "40" } },
    { name: "nothing stored", stored: {}, read: 100, after: {} },
  ])("$name", ({ stored, read, after }) => {
    const storage = memoryStorage(stored);
    expect(readOpacityPercent(storage)).toBe(read);
    expect(Object.fromEntries(storage.values)).toEqual(after);
  });

  it("reads 100 when storage fails, and saving snaps before storing", () => {
    const failing = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); }, removeItem: () => {} };
    expect(readOpacityPercent(failing)).toBe(100);
    expect(saveOpacityPercent(44, failing)).toBe(40);
    const storage = memoryStorage({});
    expect(saveOpacityPercent(44, storage)).toBe(40);
    expect(storage.values.get("app_opacity_percent_v2")).toBe("40");
  });
});
