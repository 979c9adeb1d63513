/**
 * Texts with a construct that runs across a blank line (an HTML block of the
 * kinds that end at their own marker, a link reference definition the
 * plain line-start check misses), and their neighbours that end where a
 * blank line follows; each renders alone as it does inside the whole text
 * only when the split keeps the construct in one block.
 */
export const blockCrossingMarkdownTexts: [name: string, text: string][] = [
  ["a pre block holding a blank line and a list marker", "Intro\n\n<pre>\nline one\n\n* not a list\n</pre>\n\nAfter *em*"],
  ["a script block holding a blank line and a heading", "<script>\nlet a = 1;\n\n# not a heading\n</script>\n\nAfter"],
  ["a style block holding a blank line and a quote marker", "Style:\n\n<STYLE type=\"text/css\">\np { color: red; }\n\n> not a quote\n</STYLE>\n\nAfter"],
  ["a textarea whose star after a blank line is no list item", "<textarea>\n\n*\n</textarea>\n\nDone"],
  ["a comment over blank lines, then a line after its end", "Before\n\n<!--\nhidden\n\nstill hidden\n-->\nokay\n\nAfter"],
  ["a processing instruction over a blank line", "<?php\necho 1;\n\n- not an item\n?>\n\nAfter"],
  ["a declaration over a blank line", "<!DOCTYPE html\n\n1. not an item\n>\n\nAfter"],
  ["a CDATA section over a blank line", "<![CDATA[\nx < y\n\n**not bold**\n]]>\n\nAfter"],
  ["a link reference defined inside a block quote", "See [foo].\n\nMore text.\n\n> [foo]: https://a.example/q"],
  ["a link reference whose label has an escaped bracket", "See [foo\\]].\n\nMore.\n\n[foo\\]]: https://a.example/e"],
  ["a link reference whose label runs over two lines", "See [Foo bar].\n\nMore.\n\n[Foo\n  bar]: https://a.example/t"],
  ["a link reference in a list item, indented", "See [bar].\n\n1.  item\n\n    [bar]: https://a.example/l\n\nEnd"],
  ["HTML blocks that end on their own line or at a blank line", "<pre>one line</pre>\n\n*after*\n\n<prefix>\n\nnot html\n\n<!-- one line -->\n\nText"],
  ["brackets and colons that define nothing", "a[0]: zero\n\nMore [x] text\n\n\\[foo]: not a definition\n\n[foo\n\nbar]: no label\n\n[x]"],
];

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
  ["a fence line inside a display formula", "Cost:\n\n$$\na\n```\n$$\n\nAfter\n\n```\nx\n```\n\nEnd"],
  ["a display formula with blank lines inside, and $$ in code", "Cost:\n\n$$\na + b\n\n= c\n$$\n\n```sh\necho $$\n```\n\nPrice \\$$ 5 and $x$"],
  ["a growing table after a paragraph", "Compare:\n\n| a | b |\n|:--|--:|\n| $x^2$ | **y** |\n| 3 | 4 |\n\nNext paragraph"],
  ["block quotes, lazy lines, a rule and a setext heading", "> quoted\nlazy line\n\n> again\n\n---\n\nTitle\n=====\n\nSub\n---\n\ntext"],
  ["raw HTML, which stays text", "<div>\n\n*inside*\n</div>\n\n<script>alert(1)</script>\n\nAfter"],
  ["indented code after a paragraph", "Para\n\n    indented code\n\n    more code\n\nafter"],
  ["link references and footnotes, which keep the text whole", "See [the docs][1] and a note[^n].\n\nMore.\n\n[1]: https://a.example\n[^n]: The note."],
  ["links, images and addresses that lose their address", "[web](https://a.example/x) [js](javascript:alert(1)) <https://b.example> www.c.example\n\n![pic](https://img.example/a.png) ![rel](/a.png)\n\n~~gone~~ and *em* **strong**"],
  ["more blocks than one group of blocks holds", Array.from({ length: 20 }, (_, i) => (i % 5 === 4 ? `- item ${i}\n- with $x_{${i}}$` : `Paragraph ${i} with **bold** text.`)).join("\n\n") + "\n\n```py\nprint(1)\n```"],
  ["lines ending in CR LF", "# Title\r\n\r\nText with $a$\r\n\r\n```js\r\nx = 1\r\n```\r\n\r\nEnd\r\n"],
  ...blockCrossingMarkdownTexts,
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
