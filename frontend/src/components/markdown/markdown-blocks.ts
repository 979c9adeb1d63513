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

export function splitMarkdownBlocks(text: string): string[] {
  if (text === "") return [];
  if (crossReferences.test(text)) return [text];
  const blocks: string[] = [];
  let start = 0;
  let offset = 0;
  let fence: Fence | null = null;
  let inMath = false;
  let afterBlank = false;
  // Inside a list: items and their indented continuations stay in one block.
  let listOpen = false;
  const lines = text.split("\n");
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
