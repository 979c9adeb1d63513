import { describe, expect, it } from "vitest";
import { initialPosterHeight, posterLayout, wrapCanvasText, type PosterLineCounts } from "./share-poster";

/** A context whose every character (code point) is 10 px wide. */
const tenPerCharacter = { measureText: (text: string) => ({ width: Array.from(text).length * 10 }) as TextMetrics };

describe("wrapCanvasText", () => {
  it.each([
    ["words that fit stay on one line", "one two three", 130, ["one two three"]],
    ["a line breaks between words", "one two three", 80, ["one two", "three"]],
    ["the space at the break is dropped", "aaaa bbbb", 40, ["aaaa", "bbbb"]],
    ["a word wider than the line breaks between characters", "abcdefghij", 40, ["abcd", "efgh", "ij"]],
    ["a long word after a short one starts its own line", "ab cdefghij", 40, ["ab", "cdef", "ghij"]],
    ["text without spaces wraps character by character", "面试助手帮你准备下一场面试", 50, ["面试助手帮", "你准备下一", "场面试"]],
    ["a surrogate pair is never split", "😀😀😀😀😀", 30, ["😀😀😀", "😀😀"]],
    ["runs of spaces inside a line are kept", "a  b", 40, ["a  b"]],
    ["trailing whitespace is dropped", "abc   ", 100, ["abc"]],
    ["an empty text has no lines", "", 100, []],
    ["whitespace alone has no lines", "   ", 20, []],
    ["a character wider than the line still gets a line of its own", "abc", 5, ["a", "b", "c"]],
  ])("%s", (_case, text, maxWidth, lines) => {
    expect(wrapCanvasText(tenPerCharacter, text, maxWidth)).toEqual(lines);
  });

  it("breaks a headline that is one word wider than 488 px into lines that each fit", () => {
    const lines = wrapCanvasText(tenPerCharacter, "x".repeat(120), 488);
    expect(lines.map((line) => line.length)).toEqual([48, 48, 24]);
  });
});

describe("posterLayout", () => {
  const one: PosterLineCounts = { headline: 1, benefitTitle: 1, body: 1, benefitText: 1, scanTitle: 1, scanTip: 1, link: 1 };

  it("lays out one line of each text with the scan box at its minimum height", () => {
    expect(posterLayout(one)).toEqual({
      headlineTop: 192,
      benefitTitleTop: 264,
      bodyTop: 314,
      benefitBoxTop: 373,
      benefitBoxHeight: 74,
      scanBoxTop: 471,
      scanBoxHeight: 160,
      linkTop: 655,
      height: 739,
    });
  });

  it.each([
    // scan title lines, scan tip lines, scan box height
    [1, 1, 160],
    [2, 1, 160],
    [2, 2, 172],
    [3, 3, 231],
  ])("a scan box with %i title and %i tip lines is %i px high", (scanTitle, scanTip, height) => {
    expect(posterLayout({ ...one, scanTitle, scanTip }).scanBoxHeight).toBe(height);
  });

  it("grows past its first height with long texts, by each block's line height", () => {
    const long = posterLayout({ headline: 3, benefitTitle: 2, body: 5, benefitText: 3, scanTitle: 2, scanTip: 3, link: 2 });
    expect(long.height).toBeGreaterThan(initialPosterHeight);
    const base = posterLayout(one).height;
    expect(posterLayout({ ...one, headline: 2 }).height - base).toBe(52);
    expect(posterLayout({ ...one, benefitTitle: 2 }).height - base).toBe(32);
    expect(posterLayout({ ...one, body: 2 }).height - base).toBe(35);
    expect(posterLayout({ ...one, benefitText: 2 }).height - base).toBe(34);
    expect(posterLayout({ ...one, link: 2 }).height - base).toBe(24);
  });
});
