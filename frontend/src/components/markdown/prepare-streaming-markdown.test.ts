import { describe, expect, it } from "vitest";
import { splitMarkdownBlocks } from "./markdown-blocks";
import { prepareStreamingMarkdown } from "./prepare-streaming-markdown";

describe("prepareStreamingMarkdown", () => {
  const cases: [name: string, text: string, prepared: string][] = [
    ["closes a fence opened with four backticks with four", "Intro\n````ts\nconst a = 1;", "Intro\n````ts\nconst a = 1;\n````"],
    ["closes a fence at the end of a line ending", "```py\nx = 1\n", "```py\nx = 1\n```"],
    ["does not close a tilde fence with backticks", "~~~\ncode\n```\nmore", "~~~\ncode\n```\nmore\n~~~"],
    ["does not close a fence with a shorter one", "````\ncode\n```", "````\ncode\n```\n````"],
    ["leaves a closed fence alone", "```\ncode\n```\nafter", "```\ncode\n```\nafter"],
    ["closes an open display formula", "Cost:\n$$\nT(n) = 2T(n/2)", "Cost:\n$$\nT(n) = 2T(n/2)\n$$"],
    ["ignores an escaped $$", "Price \\$$ 5\ntext", "Price \\$$ 5\ntext"],
    ["counts $$ pairs on one line as closed", "$$x$$ and more", "$$x$$ and more"],
    ["ignores $$ inside a code fence", "```sh\necho $$\n```\ndone", "```sh\necho $$\n```\ndone"],
    ["closes the fence first, then a formula opened before it", "$$\na\n```\nb", "$$\na\n```\nb\n```\n$$"],
    ["leaves an empty text alone", "", ""],
  ];
  it.each(cases)("%s", (_name, text, prepared) => {
    expect(prepareStreamingMarkdown(text, true)).toBe(prepared);
    expect(prepareStreamingMarkdown(text, false)).toBe(text);
  });
});

describe("splitMarkdownBlocks", () => {
  it("splits at blank lines before unindented blocks and keeps the text whole", () => {
    const text = "# Title\n\nPara one\nstill one\n\n- a\n\n- b\n  more\n\n    indented code\n\n```js\nx\n\ny\n```\n\n$$\na\n\nb\n$$\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    const blocks = splitMarkdownBlocks(text);
    expect(blocks.join("")).toBe(text);
    expect(blocks).toEqual([
      "# Title\n\n",
      "Para one\nstill one\n\n",
      "- a\n\n- b\n  more\n\n    indented code\n\n",
      "```js\nx\n\ny\n```\n\n",
      "$$\na\n\nb\n$$\n\n",
      "| a | b |\n|---|---|\n| 1 | 2 |\n",
    ]);
  });

  it("keeps an open fence in the last block", () => {
    expect(splitMarkdownBlocks("Intro\n\n```\ncode\n\nmore code")).toEqual(["Intro\n\n", "```\ncode\n\nmore code"]);
  });

  it("keeps texts whose parts refer to each other whole", () => {
    for (const text of ["See [the docs][1].\n\nMore.\n\n[1]: https://a.example", "A note[^1].\n\n[^1]: The note."]) {
      expect(splitMarkdownBlocks(text)).toEqual([text]);
    }
  });
});
