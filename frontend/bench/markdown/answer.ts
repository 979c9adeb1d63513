/** A deterministic long answer with headings, lists, tables, code and formulae, cut to about `bytes` characters. */
export function makeAnswer(bytes: number): string {
  const sections: string[] = [];
  let length = 0;
  for (let i = 1; length < bytes; i++) {
    const section = [
      `## Part ${i}: consistent hashing and partitioning`,
      "",
      `Partition ${i} spreads keys over the ring; each node owns the arc before it, so adding a node moves only about $\\frac{1}{n}$ of the keys. In practice we add virtual nodes to even out the load, and we replicate each key to the next $r = 3$ nodes.`,
      "",
      "- **Lookup**: hash the key, walk clockwise to the first node.",
      "- **Join**: the new node takes over part of one arc.",
      "- **Leave**: its arc falls to the next node on the ring.",
      "",
      "| Operation | Cost | Notes |",
      "| --- | --- | --- |",
      `| lookup | $O(\\log n)$ | binary search over ${i * 16} tokens |`,
      "| join | $O(k/n)$ | keys moved on average |",
      "| leave | $O(k/n)$ | same as join |",
      "",
      "```typescript",
      `function owner${i}(ring: number[], nodes: string[], key: string): string {`,
      "  const h = hash(key);",
      "  let lo = 0, hi = ring.length - 1;",
      "  while (lo < hi) {",
      "    const mid = (lo + hi) >> 1;",
      "    if (ring[mid] < h) lo = mid + 1; else hi = mid;",
      "  }",
      "  return nodes[ring[lo] >= h ? lo : 0];",
      "}",
      "```",
      "",
      "The expected imbalance with $v$ virtual nodes per server shrinks as",
      "",
      "$$",
      `\\sigma \\approx \\sqrt{\\frac{\\ln n}{v}} \\quad (n = ${i * 8})`,
      "$$",
      "",
    ].join("\n");
    sections.push(section);
    length += section.length + 1;
  }
  return sections.join("\n").slice(0, bytes);
}
