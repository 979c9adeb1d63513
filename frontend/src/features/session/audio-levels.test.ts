import { describe, expect, it } from "vitest";
import { accessibleLevelPercent, levelPercent, pcmLevel, smoothLevel } from "./audio-levels";

describe("pcmLevel", () => {
  it.each<[string, number[], number]>([
    ["no bytes", [], 0],
    ["a single byte", [0x7f], 0],
    ["the sample -32768 is full scale", [0x00, 0x80], 1],
    ["the sample 384: the rms term wins over the peak term", [0x80, 0x01], Math.pow((384 / 32768) * 18, 0.68)],
    ["silence", [0, 0, 0, 0], 0],
    ["an odd last byte is ignored", [0x00, 0x80, 0x55], 1],
  ])("%s", (_name, bytes, expected) => {
    expect(pcmLevel(new Uint8Array(bytes))).toBeCloseTo(expected, 6);
  });

  it("reads the bytes of a view at its offset (the capture hands out Int8Array chunks)", () => {
    const buffer = new Int8Array([0x11, 0x22, 0x80 - 256, 0x01]);
    expect(pcmLevel(buffer.subarray(2))).toBeCloseTo(0.347, 3);
  });
});

describe("smoothLevel and the bar", () => {
  it.each([
    [0, 1, 0.8],
    [1, 0, 0.55],
    [0.5, 0.5, 0.5],
  ])("smoothLevel(%d, %d) = %d", (previous, next, expected) => {
    expect(smoothLevel(previous, next)).toBeCloseTo(expected, 9);
  });

  it.each([
    [0.004, 0],
    [0.996, 100],
    [-1, 0],
    [2, 100],
    [Number.NaN, 0],
    [0.425, 43],
  ])("level %d fills %d %%", (level, percent) => {
    expect(levelPercent(level)).toBe(percent);
  });

  it.each([
    [0, 0],
    [0.04, 0],
    [0.05, 10],
    [0.43, 40],
    [0.46, 50],
    [0.8, 80],
    [2, 100],
    [Number.NaN, 0],
  ])("level %d is told as %d %%", (level, percent) => {
    expect(accessibleLevelPercent(level)).toBe(percent);
  });
});
