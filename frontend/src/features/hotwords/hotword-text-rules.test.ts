import { describe, expect, it } from "vitest";
import { exceedsWordLimit, hotwordsChanged, mergeHotwordDrafts, parseHotwordInput, removedHotwords, togglePinned } from "./hotword-text-rules";

describe("parseHotwordInput", () => {
  it("splits at separators, folds case for duplicates and normalises blanks", () => {
    expect(parseHotwordInput("Kafka, kafka；Redis,\nRedis  7，,Flink")).toEqual({
      words: ["Kafka", "Redis", "Redis 7", "Flink"],
      duplicates: ["kafka"],
      invalid: [],
      tooLong: [],
    });
  });

  it.each([
    ["a".repeat(40), "words"],
    ["a".repeat(41), "tooLong"],
    ["😀".repeat(20), "words"], // 40 UTF-16 units
    ["😀".repeat(20) + "a", "tooLong"],
    ["Node.js", "words"],
    ["C++", "words"],
    ["CI/CD", "invalid"],
    ["Time: now", "invalid"],
    ["R&D", "invalid"],
    ["什么？", "invalid"],
    ["甲、乙", "invalid"],
    ["\u201cquoted\u201d", "invalid"],
  ])("%s → %s", (text, bucket) => {
    const result = parseHotwordInput(text) as unknown as Record<string, string[]>;
    expect(result[bucket]).toEqual([text]);
  });

  it("puts a word both too long and invalid in both lists, and a refused word still counts as seen", () => {
    const long = "x/".repeat(21);
    expect(parseHotwordInput(`${long}\n${long.toUpperCase()}`)).toEqual({ words: [], duplicates: [long.toUpperCase()], invalid: [long], tooLong: [long] });
  });
});

describe("library edits", () => {
  it("merging skips words already present in any case", () => {
    const { drafts, added } = mergeHotwordDrafts([{ word: "Kafka", pinned: true }], ["kafka", "  Flink  ", "flink"]);
    expect(drafts).toEqual([{ word: "Kafka", pinned: true }, { word: "Flink", pinned: false }]);
    expect(added).toEqual(["Flink"]);
  });

  it("pinning and unpinning again is no change; removed words are found without regard to case", () => {
    const saved = [{ word: "Kafka", pinned: false }, { word: "Flink", pinned: false }];
    expect(hotwordsChanged(togglePinned(togglePinned(saved, "kafka"), "KAFKA"), saved)).toBe(false);
    expect(hotwordsChanged([...saved].reverse(), saved)).toBe(false);
    expect(hotwordsChanged(togglePinned(saved, "Kafka"), saved)).toBe(true);
    expect(removedHotwords([{ word: "KAFKA", pinned: false }], saved)).toEqual(["Flink"]);
  });

  it.each([
    [10, 5, undefined, false],
    [10, 5, 15, false],
    [10, 6, 15, true],
  ])("exceedsWordLimit(%i, %i, %s) = %s", (current, added, limit, expected) => {
    expect(exceedsWordLimit(current, added, limit)).toBe(expected);
  });
});
