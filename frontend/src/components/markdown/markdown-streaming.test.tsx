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
import { trickyMarkdownTexts as texts, writeDom } from "./testing/markdown-texts";

/** The rendered Markdown without the line breaks between top-level elements. */
function blocksHtml(container: HTMLElement): string {
  const root = container.firstElementChild!;
  const top = [...root.childNodes].filter((node) => !(node.nodeType === Node.TEXT_NODE && node.textContent?.trim() === ""));
  return `<root ${root.className}>${top.map(writeDom).join("")}</root>`;
}

function freshHtml(text: string, streaming: boolean, wholeText: boolean): string {
  const { container, unmount } = render(<MarkdownView text={text} streaming={streaming} wholeText={wholeText} fitWidth />);
  const html = blocksHtml(container);
  unmount();
  return html;
}

/** Texts up to this length are streamed one character at a time. */
const shortText = 160;

/** The texts a stream shows: cuts every `step` characters, and one at every line end. */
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
    // Short texts at every character, longer ones at about forty cuts.
    for (const prefix of streamedPrefixes(text, text.length <= shortText ? 1 : Math.ceil(text.length / 40))) {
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
