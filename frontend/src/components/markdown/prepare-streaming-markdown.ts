/**
 * Keeps a Markdown text that is still streaming from breaking the page: an
 * unfinished code fence or display formula would swallow everything after
 * it (and flicker as the text grows), so both are closed at the end of the
 * text while it streams. A finished text is left as it is.
 */

/** A fence line: optional white space, then at least three backticks or three tildes; anything may follow. */
const fencePattern = /^\s*(`{3,}|~{3,})/;

export interface Fence {
  marker: "`" | "~";
  length: number;
}

export function fenceOfLine(line: string): Fence | null {
  const match = fencePattern.exec(line);
  if (!match) return null;
  const run = match[1]!;
  return { marker: run[0] as Fence["marker"], length: run.length };
}

/** Whether a fence line closes the open fence: the same marker, at least as long. */
export function closesFence(open: Fence, line: Fence): boolean {
  return line.marker === open.marker && line.length >= open.length;
}

/** "$$" occurrences of a line that are not preceded by a backslash. */
export function countDisplayMathMarkers(line: string): number {
  return line.match(/(?<!\\)\$\$/g)?.length ?? 0;
}

function appendLine(text: string, line: string): string {
  return text.endsWith("\n") ? text + line : `${text}\n${line}`;
}

/** The fence still open at the end of the text, if any. */
export function openFenceAtEnd(text: string): Fence | null {
  let open: Fence | null = null;
  for (const line of text.split("\n")) {
    const fence = fenceOfLine(line);
    if (!fence) continue;
    if (!open) open = fence;
    else if (closesFence(open, fence)) open = null;
  }
  return open;
}

/** Whether the text ends inside a display formula ("$$" lines outside fences). */
export function insideDisplayMathAtEnd(text: string): boolean {
  let open: Fence | null = null;
  let inside = false;
  for (const line of text.split("\n")) {
    const fence = fenceOfLine(line);
    if (open) {
      if (fence && closesFence(open, fence)) open = null;
      continue;
    }
    if (fence) {
      open = fence;
      continue;
    }
    if (countDisplayMathMarkers(line) % 2 === 1) inside = !inside;
  }
  return inside;
}

/** The text to render: while streaming, an open fence and then an open display formula are closed. */
export function prepareStreamingMarkdown(text: string, streaming: boolean): string {
  if (!streaming || text === "") return text;
  let out = text;
  const fence = openFenceAtEnd(out);
  if (fence) out = appendLine(out, fence.marker.repeat(fence.length));
  if (insideDisplayMathAtEnd(out)) out = appendLine(out, "$$");
  return out;
}
