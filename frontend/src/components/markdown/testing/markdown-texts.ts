/** Markdown texts with the constructs whose rendering is easiest to break: fences in fences, lists that continue, formulae, tables, raw HTML, references. */
export const trickyMarkdownTexts: [name: string, text: string][] = [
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
  ["links, images and addresses that lose their address", "[web](https://a.example/x) [js](javascript:alert(1)) <https://b.example> www.c.example\n\n![pic](https://img.example/a.png) ![rel](/a.png)\n\n~~gone~~ and *em* **strong**"],
  ["more blocks than one group of blocks holds", Array.from({ length: 20 }, (_, i) => (i % 5 === 4 ? `- item ${i}\n- with $x_{${i}}$` : `Paragraph ${i} with **bold** text.`)).join("\n\n") + "\n\n```py\nprint(1)\n```"],
  ["lines ending in CR LF", "# Title\r\n\r\nText with $a$\r\n\r\n```js\r\nx = 1\r\n```\r\n\r\nEnd\r\n"],
];

/**
 * A node written out with each element's attributes sorted and an empty
 * style left out (React leaves `style=""` where an update removed the last
 * style property), so that DOMs built by different updates compare equal
 * exactly when they show the same.
 */
export function writeDom(node: Node): string {
  if (!(node instanceof Element)) return node.textContent ?? "";
  const attributes = [...node.attributes]
    .filter((a) => !(a.name === "style" && a.value === ""))
    .map((a) => `${a.name}="${a.value}"`)
    .sort();
  return `<${node.localName} ${attributes.join(" ")}>${[...node.childNodes].map(writeDom).join("")}</${node.localName}>`;
}
