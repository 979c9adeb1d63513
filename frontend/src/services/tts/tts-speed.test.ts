import { describe, expect, it } from "vitest";
import { readTtsSpeed, saveTtsSpeed } from "./tts-speed";

describe("stored speaking speed", () => {
  it.each([
    { stored: null, read: 1 },
    { stored: "", read: 1 },
    { stored: "fast", read: 1 },
    { stored: "1.5", read: 1.5 },
    { stored: "1.26", read: 1.3 },
    { stored: "3", read: 2 },
    { stored: "0.2", read: 0.5 },
    { stored: "-1", read: 0.5 },
    { stored: "Infinity", read: 1 },
  ])("reads $stored as $read", ({ stored, read }) => {
    expect(readTtsSpeed({ getItem: () => stored })).toBe(read);
  });

  it("stores the checked value as its decimal text", () => {
    const saved: string[] = [];
    expect(saveTtsSpeed(1.73, { setItem: (_key, value) => void saved.push(value) })).toBe(1.7);
    expect(saved).toEqual(["1.7"]);
  });
});
