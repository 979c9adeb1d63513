/**
 * Keeps deeply nested Markdown away from the renderer, as bounded-math does
 * for formulae. A block quote or list nested thousands of levels deep (or
 * hundreds, by indentation) costs the parser seconds and overflows the call
 * stack of the steps after it, which recurse once per level; such structure
 * is shown as text from `maxMarkdownNesting` levels on, and the rest of the
 * answer renders as usual.
 *
 * Two steps:
 * - `boundMarkdownNesting` (before parsing) counts the block-quote and list
 *   containers each line opens or continues and escapes the marker that
 *   would open one more than the bound, so the rest of that line is text;
 *   lines inside code fences are left alone. Text within the bound comes
 *   back unchanged.
 * - `remarkBoundedNesting` (the first plugin after parsing) replaces any
 *   node deeper than `maxTreeDepth` (emphasis in emphasis in …) with its
 *   source text.
 */
import { closesFence, fenceOfLine, type Fence } from "./prepare-streaming-markdown";

/** Block quotes and list items nested deeper than this are shown as text. */
export const maxMarkdownNesting = 16;
/** Nodes of the parsed text deeper than this are shown as their source text. */
export const maxTreeDepth = 64;

const bulletMarker = /^[*+-](?=[ \t]|$)/;
const orderedMarker = /^\d{1,9}[.)](?=[ \t]|$)/;

/** The column after `text[0..end)` starting at column `column` (tabs stop every 4 columns). */
function columnAfter(text: string, from: number, end: number, column: number): number {
  let col = column;
  for (let i = from; i < end; i++) col = text[i] === "\t" ? col + 4 - (col % 4) : col + 1;
  return col;
}

/** Whether the rest of a line is a thematic break ("- - -", "***" …), which no list marker opens. */
function isThematicBreak(rest: string): boolean {
  const text = rest.trimEnd();
  const marker = text[0];
  if (marker !== "-" && marker !== "*" && marker !== "_") return false;
  let count = 0;
  for (const c of text) {
    if (c === marker) count++;
    else if (c !== " " && c !== "\t") return false;
  }
  return count >= 3;
}

/**
 * The line with the marker that would open container `maxMarkdownNesting + 1`
 * escaped, given the content columns of the list items open from the lines
 * before (updated for the next line).
 */
function boundLine(line: string, items: number[]): string {
  let at = 0;
  while (at < line.length && (line[at] === " " || line[at] === "\t")) at++;
  if (at === line.length || line[at] === "\r") return line;
  const indent = columnAfter(line, 0, at, 0);
  // The items this line does not reach by its indentation are closed.
  while (items.length > 0 && indent < items[items.length - 1]!) items.pop();
  let depth = items.length;
  let column = indent;
  for (;;) {
    const rest = line.slice(at);
    let marker = 0;
    if (rest.startsWith(">")) marker = 1;
    else if (!isThematicBreak(rest)) marker = (bulletMarker.exec(rest) ?? orderedMarker.exec(rest))?.[0].length ?? 0;
    if (marker === 0) return line;
    depth += 1;
    if (depth > maxMarkdownNesting) {
      // The marker's last character escaped: ">" , "-" or the "." / ")" of "12.".
      const escapeAt = at + marker - 1;
      return `${line.slice(0, escapeAt)}\\${line.slice(escapeAt)}`;
    }
    const markerEnd = at + marker;
    let next = markerEnd;
    while (next < line.length && (line[next] === " " || line[next] === "\t")) next++;
    const markerColumn = columnAfter(line, at, markerEnd, column);
    const contentColumn = columnAfter(line, markerEnd, next, markerColumn);
    if (!rest.startsWith(">")) {
      // A list item's content starts after 1 to 4 spaces (5 or more: after one, the rest is indented code).
      items.push(contentColumn - markerColumn > 4 || next === line.length ? markerColumn + 1 : contentColumn);
    }
    at = next;
    column = contentColumn;
  }
}

/** The text with block quotes and lists deeper than `maxMarkdownNesting` shown as text; text within the bound unchanged. */
export function boundMarkdownNesting(text: string): string {
  // Nothing nests that deep with fewer marker characters: the common case costs one scan.
  if ((text.match(/[>*+\-.)]/g)?.length ?? 0) <= maxMarkdownNesting) return text;
  const lines = text.split("\n");
  const items: number[] = [];
  let fence: Fence | null = null;
  let changed = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const f = fenceOfLine(line);
    if (fence) {
      if (f && closesFence(fence, f)) fence = null;
      continue;
    }
    const bounded = boundLine(line, items);
    if (bounded !== line) {
      lines[i] = bounded;
      changed = true;
    }
    if (f) fence = f;
  }
  return changed ? lines.join("\n") : text;
}

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
  position?: { start?: { offset?: number }; end?: { offset?: number } };
}

/** The source text of a node, or its text content when it has no position. */
function sourceOf(node: MdNode, source: string): string {
  const start = node.position?.start?.offset;
  const end = node.position?.end?.offset;
  if (typeof start === "number" && typeof end === "number") return source.slice(start, end);
  let text = "";
  const pending: MdNode[] = [node];
  while (pending.length > 0) {
    const next = pending.pop()!;
    if (typeof next.value === "string") text += next.value;
    if (next.children) for (let i = next.children.length - 1; i >= 0; i--) pending.push(next.children[i]!);
  }
  return text;
}

/** The remark plugin: nodes deeper than `maxTreeDepth` become their source text (walked without recursion). */
export function remarkBoundedNesting() {
  return (tree: MdNode, file: { value?: unknown }) => {
    const source = typeof file.value === "string" ? file.value : String(file.value ?? "");
    const pending: [MdNode, number][] = [[tree, 0]];
    while (pending.length > 0) {
      const [node, depth] = pending.pop()!;
      const children = node.children;
      if (!children) continue;
      for (let i = 0; i < children.length; i++) {
        const child = children[i]!;
        if (depth + 1 >= maxTreeDepth && child.children) {
          children[i] = { type: "text", value: sourceOf(child, source), position: child.position };
        } else {
          pending.push([child, depth + 1]);
        }
      }
    }
  };
}
