/**
 * Splits Markdown into top-level blocks that render the same alone as in
 * the whole text, so a streaming answer re-renders only its last block while
 * the finished ones stay as they are. Code fences and "$$" formulae are kept
 * whole; a split happens only at a blank line that is followed by an
 * unindented line that does not continue a list (list items, indented code
 * and list continuations stay in one block). Texts with link reference definitions or
 * footnotes, whose parts refer to each other, stay one block.
 */
import { closesFence, countDisplayMathMarkers, fenceOfLine, type Fence } from "./prepare-streaming-markdown";

const crossReferences = /^ {0,3}\[[^\]\n]+\]:|\[\^[^\]\n]+\]/m;
const listItemStart = /^(?:[*+-]|\d{1,9}[.)])(?:\s|$)/;

/** A split of a text, which the split of a longer text that starts with it can continue. */
export interface MarkdownBlocks {
  text: string;
  blocks: string[];
}

/** The blocks of `text` from `from` on, where a block starts (outside any fence, formula or list). */
function blocksFrom(text: string, from: number): string[] {
  const blocks: string[] = [];
  let start = from;
  let offset = from;
  let fence: Fence | null = null;
  let inMath = false;
  let afterBlank = false;
  // Inside a list: items and their indented continuations stay in one block.
  let listOpen = false;
  const lines = text.slice(from).split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const lineStart = offset;
    offset += line.length + 1;
    if (fence) {
      const f = fenceOfLine(line);
      if (f && closesFence(fence, f)) fence = null;
      continue;
    }
    const blank = line.trim() === "";
    if (blank) {
      if (!inMath) afterBlank = true;
      continue;
    }
    const indented = /^\s/.test(line);
    const listItem = !indented && listItemStart.test(line);
    if (afterBlank && !inMath && !indented && !(listItem && listOpen) && lineStart > start) {
      blocks.push(text.slice(start, lineStart));
      start = lineStart;
    }
    if (!indented && !inMath) listOpen = listItem;
    afterBlank = false;
    const f = fenceOfLine(line);
    if (f && !inMath) {
      fence = f;
      continue;
    }
    if (countDisplayMathMarkers(line) % 2 === 1) inMath = !inMath;
  }
  blocks.push(text.slice(start));
  return blocks;
}

/**
 * The blocks of `text`. Given the split of an earlier text that `text`
 * continues (a streaming answer), only the part from the start of its
 * second-to-last block on is split again: a block boundary depends only on
 * the lines before it and on its own first line, and the first line of that
 * block is complete (a later block follows it), while the first line of the
 * last block may still grow (a "1" that becomes "1. item" continues a list).
 * The finished blocks before it are the earlier split's own strings.
 */
export function splitMarkdownBlocks(text: string, earlier?: MarkdownBlocks): string[] {
  if (text === "") return [];
  if (earlier && earlier.blocks.length > 2 && text.startsWith(earlier.text)) {
    const kept = earlier.blocks.length - 2;
    let from = 0;
    for (let i = 0; i < kept; i++) from += earlier.blocks[i]!.length;
    // The kept blocks held no cross-references, or the earlier text would have been one block.
    if (crossReferences.test(text.slice(from))) return [text];
    return [...earlier.blocks.slice(0, kept), ...blocksFrom(text, from)];
  }
  if (crossReferences.test(text)) return [text];
  return blocksFrom(text, 0);
}
