import { describe, expect, it } from "vitest";
import {
  cutHotwordName,
  exceedsWordLimit,
  hotwordNameProblem,
  hotwordsChanged,
  mergeHotwordDrafts,
  parseHotwordInput,
  removedHotwords,
  togglePinned,
} from "./hotword-text-rules";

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

describe("library names", () => {
  const a39 = "a".repeat(39);
  it.each([
    ["a short name stays", "Acme onsite", "Acme onsite"],
    ["40 units stay", "b".repeat(40), "b".repeat(40)],
    ["a longer name is cut at 40 units", "c".repeat(45), "c".repeat(40)],
    ["an emoji that would be cut in half goes whole", `${a39}😀`, a39],
    ["an emoji that fits stays", `${"a".repeat(38)}😀x`, `${"a".repeat(38)}😀`],
    ["a family emoji (one character of several code points) goes whole", `${"a".repeat(35)}👨‍👩‍👧`, "a".repeat(35)],
    ["a letter keeps its combining mark", `${a39}e\u0301`, a39],
  ])("%s", (_name, input, expected) => {
    const cut = cutHotwordName(input);
    expect(cut).toBe(expected);
    expect(cut.length).toBeLessThanOrEqual(40);
    // Never half a surrogate pair.
    expect(cut).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
  });

  it.each([
    ["Acme onsite", null],
    ["字节跳动", null],
    ["😀", null],
    ["a\u0000b", "control"],
    ["\u0000\u0000", "control"],
    ["line\nbreak", "control"],
    ["tab\there", "control"],
    ["\u200B\u200B", "invisible"],
    ["\u200D\uFEFF\u2060", "invisible"],
    [" \u3000 ", "invisible"],
    ["\u3164", "invisible"],
    ["\u200Bx", null],
  ])("hotwordNameProblem(%j) is %s", (name, expected) => {
    expect(hotwordNameProblem(name)).toBe(expected);
  });
});
