import { render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { boundMarkdownNesting, maxMarkdownNesting, maxTreeDepth } from "./bounded-nesting";
import { MarkdownContent } from "./markdown-content";
import { trickyMarkdownTexts } from "./testing/markdown-texts";

/** How deep elements matching `selector` nest inside one another below `root`. */
function nesting(root: Element, selector: string): number {
  let deepest = 0;
  const pending: [Element, number][] = [[root, 0]];
  while (pending.length > 0) {
    const [element, depth] = pending.pop()!;
    const here = element.matches(selector) ? depth + 1 : depth;
    deepest = Math.max(deepest, here);
    for (const child of element.children) pending.push([child, here]);
  }
  return deepest;
}

function renderQuietly(content: string) {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  const error = vi.spyOn(console, "error").mockImplementation(() => {});
  const { container } = render(<MarkdownContent content={content} />);
  const failed = warn.mock.calls.length + error.mock.calls.length;
  warn.mockRestore();
  error.mockRestore();
  return { container, failed };
}

const deepList = (levels: number) => Array.from({ length: levels }, (_, i) => `${"  ".repeat(i)}- level ${i + 1}`).join("\n");

describe("deeply nested Markdown", () => {
  it.each([
    ["a block quote 5,000 levels deep", `${"> ".repeat(5000)}deep`, "blockquote", "deep"],
    ["a list 300 levels deep", `${deepList(300)}\n\nAfter the list.`, "ul", "level 300"],
    ["block quotes and lists alternating 2,000 levels deep", `${"> - ".repeat(1000)}deep`, "blockquote, ul", "deep"],
  ])("renders %s to the bound, the deeper structure as text, without a failure", (_name, content, containers, text) => {
    const { container, failed } = renderQuietly(content);
    expect(failed).toBe(0);
    expect(container.querySelector(".markdown-fallback")).toBeNull();
    expect(nesting(container, containers)).toBe(maxMarkdownNesting);
    expect(container.textContent).toContain(text);
  });

  it("shows emphasis nested beyond the tree's bound as its source text", () => {
    const levels = 150;
    const open = Array.from({ length: levels }, (_, i) => (i % 2 ? "**b " : "*a ")).join("");
    const close = Array.from({ length: levels }, (_, i) => ((levels - 1 - i) % 2 ? "**" : "*")).join("");
    const { container, failed } = renderQuietly(`${open}x${close}`);
    expect(failed).toBe(0);
    const depth = nesting(container, "em, strong");
    expect(depth).toBeGreaterThan(10);
    expect(depth).toBeLessThan(maxTreeDepth);
    expect(container.textContent).toContain("x");
  });

  it.each([
    ["nested lists, quotes and code within the bound", `${deepList(maxMarkdownNesting)}\n\n${"> ".repeat(maxMarkdownNesting)}q\n\n\`\`\`\n${"> ".repeat(40)}code\n\`\`\``],
    ["a thematic break of many dashes", "- ".repeat(40).trim()],
    ...trickyMarkdownTexts,
  ])("leaves %s unchanged", (_name, text) => {
    expect(boundMarkdownNesting(text)).toBe(text);
  });

  it("escapes the marker that would open one level more, at any depth it is reached", () => {
    expect(boundMarkdownNesting(`${"> ".repeat(20)}x`)).toBe(`${"> ".repeat(16)}\\> > > > x`);
    expect(boundMarkdownNesting(`${"1. ".repeat(17)}x`)).toBe(`${"1. ".repeat(16)}1\\. x`);
    const bounded = boundMarkdownNesting(deepList(18)).split("\n");
    expect(bounded.slice(0, 16)).toEqual(deepList(16).split("\n"));
    expect(bounded.slice(16)).toEqual([`${"  ".repeat(16)}\\- level 17`, `${"  ".repeat(17)}\\- level 18`]);
  });
});
