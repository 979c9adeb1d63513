/**
 * Hot-word text rules: splitting a pasted list into words, merging words
 * into a library's working list, and comparing the working list with the
 * saved one. Words are compared without regard to case everywhere.
 */

/** Runs of line breaks, ASCII and full-width commas and semicolons. */
export const hotwordSeparators = /[\r\n,，;；]+/;
/** Longest word, in UTF-16 units (an emoji counts 2). */
export const hotwordMaxLength = 40;
/** Longest library name, in UTF-16 units. */
export const hotwordNameMaxLength = 40;

/**
 * A library name as typed or pasted, cut to `hotwordNameMaxLength` UTF-16
 * units at the last whole character (a grapheme: an emoji, a letter with its
 * marks) that fits, so a cut never keeps half of one.
 */
export function cutHotwordName(text: string, max = hotwordNameMaxLength): string {
  if (text.length <= max) return text;
  let cut = "";
  const Segmenter = (Intl as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  const pieces = Segmenter ? Array.from(new Segmenter(undefined, { granularity: "grapheme" }).segment(text), (s) => s.segment) : Array.from(text);
  for (const piece of pieces) {
    if (cut.length + piece.length > max) break;
    cut += piece;
  }
  return cut;
}

/** Control characters (NUL, line breaks, tabs, escapes…) are never part of a name. */
const controlChar = /\p{Cc}/u;
/** What shows nothing: white space, format characters (zero-width spaces and joiners, marks of direction) and fillers. */
const invisibleChars = /[\s\p{Cf}\p{Zs}\u115F\u1160\u3164\uFFA0\u2800]/gu;

export type HotwordNameProblem = "control" | "invisible";

/** Why a library name cannot be saved, or null: a control character, or nothing visible. */
export function hotwordNameProblem(name: string): HotwordNameProblem | null {
  if (controlChar.test(name)) return "control";
  if (name.replace(invisibleChars, "") === "") return "invisible";
  return null;
}
export const hotwordForbiddenChars = [
  "<", ">", "{", "}", "[", "]", "|", "\\", "/", "@", "$", "%", "^", "&", "*", "=", "~",
  "`", '"', "'", "\u201c", "\u201d", "\u2018", "\u2019",
  "!", "！", "?", "？", ":", "：", "、",
] as const;

export interface HotwordDraft {
  word: string;
  pinned: boolean;
}

export interface HotwordParseResult {
  words: string[];
  duplicates: string[];
  invalid: string[];
  tooLong: string[];
}

export const foldWord = (word: string) => word.toLocaleLowerCase();

/** Every run of white space becomes one blank; the ends are trimmed. */
export function normalizeHotword(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

export function hasForbiddenChar(word: string): boolean {
  return hotwordForbiddenChars.some((ch) => word.includes(ch));
}

export function parseHotwordInput(text: string): HotwordParseResult {
  const result: HotwordParseResult = { words: [], duplicates: [], invalid: [], tooLong: [] };
  const seen = new Set<string>();
  for (const piece of text.split(hotwordSeparators)) {
    const word = normalizeHotword(piece);
    if (!word) continue;
    const folded = foldWord(word);
    if (seen.has(folded)) {
      result.duplicates.push(word);
      continue;
    }
    seen.add(folded);
    const long = word.length > hotwordMaxLength;
    const invalid = hasForbiddenChar(word);
    if (long) result.tooLong.push(word);
    if (invalid) result.invalid.push(word);
    if (!long && !invalid) result.words.push(word);
  }
  return result;
}

export function mergeHotwordDrafts(drafts: readonly HotwordDraft[], words: readonly string[]) {
  const known = new Set(drafts.map((d) => foldWord(d.word)));
  const next = [...drafts];
  const added: string[] = [];
  for (const raw of words) {
    const word = normalizeHotword(raw);
    if (!word || known.has(foldWord(word))) continue;
    known.add(foldWord(word));
    next.push({ word, pinned: false });
    added.push(word);
  }
  return { drafts: next, added, skipped: [] as string[] };
}

/** True only when a limit is given and the words would pass it. */
export function exceedsWordLimit(current: number, added: number, limit?: number): boolean {
  return limit !== undefined && current + added > limit;
}

const sortedPairs = (list: readonly HotwordDraft[]) =>
  list.map((d) => ({ word: d.word, pinned: d.pinned === true })).sort((a, b) => a.word.localeCompare(b.word));

/** Whether the working list differs from the saved one (as {word, pinned} pairs sorted by word). */
export function hotwordsChanged(working: readonly HotwordDraft[], saved: readonly HotwordDraft[]): boolean {
  return JSON.stringify(sortedPairs(working)) !== JSON.stringify(sortedPairs(saved));
}

/** The saved words that are no longer in the working list. */
export function removedHotwords(working: readonly HotwordDraft[], saved: readonly HotwordDraft[]): string[] {
  const kept = new Set(working.map((d) => foldWord(d.word)));
  return saved.filter((d) => !kept.has(foldWord(d.word))).map((d) => d.word);
}

export function removeHotword(list: readonly HotwordDraft[], word: string): HotwordDraft[] {
  const folded = foldWord(word);
  return list.filter((d) => foldWord(d.word) !== folded);
}

export function togglePinned(list: readonly HotwordDraft[], word: string): HotwordDraft[] {
  const folded = foldWord(word);
  return list.map((d) => (foldWord(d.word) === folded ? { ...d, pinned: !d.pinned } : d));
}
