import { describe, expect, it } from "vitest";
import { mayReferAcrossBlocks, splitMarkdownBlocks } from "./markdown-blocks";
import { blockCrossingMarkdownTexts } from "./testing/markdown-texts";

const text = (name: string) => blockCrossingMarkdownTexts.find(([n]) => n === name)![1];

describe("splitMarkdownBlocks", () => {
  it.each([
    // An HTML block that runs to its end marker is one block with what comes before its blank lines end.
    ["a pre block holding a blank line and a list marker", ["Intro\n\n", "<pre>\nline one\n\n* not a list\n</pre>\n\n", "After *em*"]],
    ["a textarea whose star after a blank line is no list item", ["<textarea>\n\n*\n</textarea>\n\n", "Done"]],
    ["a comment over blank lines, then a line after its end", ["Before\n\n", "<!--\nhidden\n\nstill hidden\n-->\nokay\n\n", "After"]],
    ["a declaration over a blank line", ["<!DOCTYPE html\n\n1. not an item\n>\n\n", "After"]],
    ["a CDATA section over a blank line", ["<![CDATA[\nx < y\n\n**not bold**\n]]>\n\n", "After"]],
    // Blocks that end on their line, or at the blank line, still split there.
    ["HTML blocks that end on their own line or at a blank line", ["<pre>one line</pre>\n\n", "*after*\n\n", "<prefix>\n\n", "not html\n\n", "<!-- one line -->\n\n", "Text"]],
    ["brackets and colons that define nothing", ["a[0]: zero\n\n", "More [x] text\n\n", "\\[foo]: not a definition\n\n", "[foo\n\n", "bar]: no label\n\n", "[x]"]],
  ])("%s", (name, blocks) => {
    expect(splitMarkdownBlocks(text(name))).toEqual(blocks);
  });

  it.each(["a link reference defined inside a block quote", "a link reference whose label has an escaped bracket", "a link reference whose label runs over two lines", "a link reference in a list item, indented"])(
    "keeps a text with %s whole",
    (name) => {
      expect(splitMarkdownBlocks(text(name))).toEqual([text(name)]);
    },
  );

  it.each([
    ["[a]: /u", true],
    ["> > [a]: /u", true],
    ["- [a]:", true],
    ["[a\\]b]: /u", true],
    ["[a\n b]: /u", true],
    ["  [key: string]: number", true],
    ["note[^1]", true],
    ["\\[a]: /u", false],
    ["x [a]: /u", false],
    ["[a [b]]: /u", false],
    ["[a\n\nb]: /u", false],
    ["[a\n  \t \nb]: /u", false],
    [`[${"x".repeat(1000)}]: /u`, false],
    ["[a] : /u", false],
  ])("%j may define a link or a footnote: %s", (source, expected) => {
    expect(mayReferAcrossBlocks(source)).toBe(expected);
  });
});
