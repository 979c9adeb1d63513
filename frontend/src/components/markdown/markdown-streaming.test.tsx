/**
 * A streamed answer renders block by block: finished blocks stay rendered
 * and only the last one renders again, and the blocks come from a split that
 * continues the previous one. Whatever the stream's pieces, every step must
 * show exactly what a fresh render of the same text shows, and the same as
 * rendering the text as one block (apart from the line breaks between
 * top-level elements, which only the one-block render has).
 */
import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { splitMarkdownBlocks, type MarkdownBlocks } from "./markdown-blocks";
import { MarkdownView } from "./markdown-content";

const texts: [name: string, text: string][] = [
  [
    "an answer with a heading, formulae, a list, a table, code and a display formula",
    [
      "## Consistent hashing",
      "",
      "Adding a node moves about $\\frac{1}{n}$ of the keys, with $r = 3$ replicas.",
      "",
      "- **Lookup**: hash the key, walk clockwise.",
      "- **Join**: the new node takes over part of one arc.",
      "",
      "| Operation | Cost | Notes |",
      "| --- | --- | --- |",
      "| lookup | $O(\\log n)$ | `a|b` in code |",
      "| join | $O(k/n)$ | keys moved |",
      "",
      "```typescript",
      "function owner(ring: number[], key: string): number {",
      "",
      "  return ring[hash(key) % ring.length];",
      "}",
      "```",
      "",
      "$$",
      "\\sigma \\approx \\sqrt{\\frac{\\ln n}{v}}",
      "$$",
      "",
      "Done.",
    ].join("\n"),
  ],
  ["a four-backtick fence holding a three-backtick one and blank lines", "Intro\n\n````md\n```js\nx\n\n```\n\ny\n````\n\nAfter the fence."],
  ["a tilde fence holding backtick lines", "Before\n\n~~~\n```\n\nnot a fence end\n~~~\n\nAfter"],
  ["a list that an ordered item continues after a blank line", "Intro\n\nMore\n\n- a\n\n1. b\n\n2. c\n   continued\n\nEnd"],
  ["a nested list with a task, indented code and a continuation", "Steps:\n\n- [x] first\n  - nested\n\n      code in the item\n\n  more of the first\n- [ ] second\n\n10) ten\n\nDone"],
  ["a display formula with blank lines inside, and $$ in code", "Cost:\n\n$$\na + b\n\n= c\n$$\n\n```sh\necho $$\n```\n\nPrice \\$$ 5 and $x$"],
  ["a growing table after a paragraph", "Compare:\n\n| a | b |\n|:--|--:|\n| $x^2$ | **y** |\n| 3 | 4 |\n\nNext paragraph"],
  ["block quotes, lazy lines, a rule and a setext heading", "> quoted\nlazy line\n\n> again\n\n---\n\nTitle\n=====\n\nSub\n---\n\ntext"],
  ["raw HTML, which stays text", "<div>\n\n*inside*\n</div>\n\n<script>alert(1)</script>\n\nAfter"],
  ["indented code after a paragraph", "Para\n\n    indented code\n\n    more code\n\nafter"],
  ["link references and footnotes, which keep the text whole", "See [the docs][1] and a note[^n].\n\nMore.\n\n[1]: https://a.example\n[^n]: The note."],
  ["lines ending in CR LF", "# Title\r\n\r\nText with $a$\r\n\r\n```js\r\nx = 1\r\n```\r\n\r\nEnd\r\n"],
];

/**
 * The rendered DOM written out with each element's attributes sorted, an
 * empty style left out (React leaves `style=""` where an update removed the
 * last style property) and without the line breaks between top-level
 * elements.
 */
function blocksHtml(container: HTMLElement): string {
  const write = (node: Node): string => {
    if (!(node instanceof Element)) return node.textContent ?? "";
    const attributes = [...node.attributes]
      .filter((a) => !(a.name === "style" && a.value === ""))
      .map((a) => `${a.name}="${a.value}"`)
      .sort();
    return `<${node.localName} ${attributes.join(" ")}>${[...node.childNodes].map(write).join("")}</${node.localName}>`;
  };
  const root = container.firstElementChild!;
  const top = [...root.childNodes].filter((node) => !(node.nodeType === Node.TEXT_NODE && node.textContent?.trim() === ""));
  return `<root ${root.className}>${top.map(write).join("")}</root>`;
}

function freshHtml(text: string, streaming: boolean, wholeText: boolean): string {
  const { container, unmount } = render(<MarkdownView text={text} streaming={streaming} wholeText={wholeText} fitWidth />);
  const html = blocksHtml(container);
  unmount();
  return html;
}

/** The texts a stream shows: about forty cuts through the text, and one at every line end. */
function streamedPrefixes(text: string, step: number): string[] {
  const cuts = new Set<number>();
  for (let at = 1; at < text.length; at += step) cuts.add(at);
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) cuts.add(at + 1);
  return [...cuts].sort((a, b) => a - b).map((at) => text.slice(0, at));
}

describe("streamed Markdown", () => {
  it.each(texts)("splits %s again from its last blocks as it would split the whole text", (_name, text) => {
    let earlier: MarkdownBlocks | undefined;
    for (let at = 1; at <= text.length; at++) {
      const prefix = text.slice(0, at);
      const blocks = splitMarkdownBlocks(prefix, earlier);
      expect(blocks, JSON.stringify(prefix)).toEqual(splitMarkdownBlocks(prefix));
      earlier = { text: prefix, blocks };
    }
  });

  it.each(texts)("shows %s at every step as a fresh render does, and the finished text as it is", (_name, text) => {
    const { container, rerender } = render(<MarkdownView text="" streaming fitWidth />);
    for (const prefix of streamedPrefixes(text, Math.max(5, Math.ceil(text.length / 40)))) {
      rerender(<MarkdownView text={prefix} streaming fitWidth />);
      const shown = blocksHtml(container);
      expect(shown, JSON.stringify(prefix)).toBe(freshHtml(prefix, true, false));
      expect(shown, JSON.stringify(prefix)).toBe(freshHtml(prefix, true, true));
    }
    rerender(<MarkdownView text={text} fitWidth />);
    expect(blocksHtml(container)).toBe(freshHtml(text, false, false));
    expect(blocksHtml(container)).toBe(freshHtml(text, false, true));
  });
});
