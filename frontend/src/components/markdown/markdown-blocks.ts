/**
 * Splits Markdown into top-level blocks that render the same alone as in
 * the whole text, so a streaming answer re-renders only its last block while
 * the finished ones stay as they are.
 *
 * A split happens only at a blank line that is followed by an unindented
 * line that does not continue a list (list items, indented code and list
 * continuations stay in one block), and never inside what runs across blank
 * lines:
 * - code fences and "$$" formulae, tracked by exactly the rules that close
 *   them while streaming (prepare-streaming-markdown), so an open fence or
 *   formula can only be in the last block;
 * - the HTML blocks that start with `<pre`, `<script`, `<style`,
 *   `<textarea`, `<!--`, `<?`, `<!` and a letter, or `<![CDATA[`, which run
 *   until their end marker (`</pre>` … , `-->`, `?>`, `>`, `]]>`), blank
 *   lines included.
 * Texts that may hold a link reference definition (wherever the Markdown
 * rules find one: in a block quote or a list item, with escaped brackets,
 * with a label over several lines) or a footnote, whose parts refer to each
 * other across the text, stay one block. Each of these checks errs towards
 * keeping text together, which costs only speed.
 */
import { closesFence, countDisplayMathMarkers, fenceOfLine, type Fence } from "./prepare-streaming-markdown";

const footnote = /\[\^[^\]\n]+\]/;
const listItemStart = /^(?:[*+-]|\d{1,9}[.)])(?:\s|$)/;
/** Block-quote markers, list markers and white space before a line's content (matched where `lastIndex` says). */
const containerPrefix = /(?:[ \t]*(?:>|(?:[*+-]|\d{1,9}[.)])(?=[ \t])))*[ \t]*/y;

/** Where the content of the line that starts at `at` begins. */
function contentStart(text: string, at: number): number {
  containerPrefix.lastIndex = at;
  containerPrefix.exec(text);
  return containerPrefix.lastIndex;
}
/** The longest link label the Markdown rules allow, in characters between the brackets. */
const maxLabelChars = 999;

/** The HTML blocks that run across blank lines: how each starts (at its line's content) and what ends it (anywhere in a line). */
const htmlBlockKinds: { start: RegExp; end: RegExp }[] = [
  { start: /^<(?:pre|script|style|textarea)(?:[ \t\r>]|$)/i, end: /<\/(?:pre|script|style|textarea)>/i },
  { start: /^<!--/, end: /-->/ },
  { start: /^<\?/, end: /\?>/ },
  { start: /^<![A-Za-z]/, end: />/ },
  { start: /^<!\[CDATA\[/, end: /\]\]>/ },
];

/** The end marker of the HTML block the line starts, or null. */
function htmlBlockEnd(line: string): RegExp | null {
  const content = line.slice(contentStart(line, 0));
  if (!content.startsWith("<")) return null;
  return htmlBlockKinds.find((kind) => kind.start.test(content))?.end ?? null;
}

/** Whether the line that starts at `at` is blank (a label cannot run across one). */
function startsBlankLine(text: string, at: number): boolean {
  let i = at;
  while (i < text.length && (text[i] === " " || text[i] === "\t" || text[i] === "\r")) i++;
  return i === text.length || text[i] === "\n";
}

/**
 * Whether the label that opens at `at` ("[") ends, before any blank line,
 * unescaped "[" or the label limit, with "]:": the start of a link
 * reference definition.
 */
function opensDefinition(text: string, at: number): boolean {
  const last = Math.min(text.length, at + 1 + maxLabelChars + 1);
  for (let i = at + 1; i < last; i++) {
    const c = text[i];
    if (c === "\\") {
      i++;
      continue;
    }
    if (c === "[") return false;
    if (c === "]") return text[i + 1] === ":";
    if (c === "\n" && startsBlankLine(text, i + 1)) return false;
  }
  return false;
}

/** Whether the text may hold a link reference definition or a footnote. */
export function mayReferAcrossBlocks(text: string): boolean {
  if (footnote.test(text)) return true;
  for (let start = 0; start < text.length; ) {
    const lineEnd = text.indexOf("\n", start);
    const end = lineEnd === -1 ? text.length : lineEnd;
    const content = contentStart(text, start);
    if (text[content] === "[" && opensDefinition(text, content)) return true;
    start = end + 1;
  }
  return false;
}

/** A split of a text, which the split of a longer text that starts with it can continue. */
export interface MarkdownBlocks {
  text: string;
  blocks: string[];
}

/** The blocks of `text` from `from` on, where a block starts (outside any fence, formula, running HTML block or list). */
function blocksFrom(text: string, from: number): string[] {
  const blocks: string[] = [];
  let start = from;
  let offset = from;
  let fence: Fence | null = null;
  let inMath = false;
  let htmlEnd: RegExp | null = null;
  let afterBlank = false;
  // Inside a list: items and their indented continuations stay in one block.
  let listOpen = false;
  const lines = text.slice(from).split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const lineStart = offset;
    offset += line.length + 1;
    const f = fenceOfLine(line);
    if (fence) {
      if (f && closesFence(fence, f)) fence = null;
      if (htmlEnd?.test(line)) htmlEnd = null;
      continue;
    }
    const blank = line.trim() === "";
    if (blank) {
      if (!inMath && !htmlEnd) afterBlank = true;
      continue;
    }
    const indented = /^\s/.test(line);
    const listItem = !indented && listItemStart.test(line);
    if (afterBlank && !inMath && !htmlEnd && !indented && !(listItem && listOpen) && lineStart > start) {
      blocks.push(text.slice(start, lineStart));
      start = lineStart;
    }
    if (!indented && !inMath && !htmlEnd) listOpen = listItem;
    afterBlank = false;
    if (htmlEnd) {
      if (htmlEnd.test(line)) htmlEnd = null;
    } else if (!inMath) {
      const end = htmlBlockEnd(line);
      if (end && !end.test(line)) htmlEnd = end;
    }
    // Fences and formulae as the streaming closer sees them: a fence line opens a fence anywhere, formula markers count outside fences.
    if (f) {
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
    if (mayReferAcrossBlocks(text.slice(from))) return [text];
    return [...earlier.blocks.slice(0, kept), ...blocksFrom(text, from)];
  }
  if (mayReferAcrossBlocks(text)) return [text];
  return blocksFrom(text, 0);
}
