/**
 * Remembers where answer-now cut a recognition sentence that was still
 * growing, so that the recogniser's later revisions of that sentence only
 * carry the words spoken after the cut (as a new card with the id
 * "<sentence id>:after:<revision>").
 */
import { normalizedChars, type NormalizedChar } from "./text-measures";

export const textCutCacheLimit = 128;
/** How far (in letters and digits) the fuzzy alignment may end before or after the cut length. */
export const cutAlignmentWindow = 24;
/** Score penalty per character of distance from the cut length, so nearer ends win ties of the edit distance. */
export const cutAlignmentPenalty = 0.01;

export interface TextCut {
  text: string;
  revision: number;
}

export interface AcceptedSentence {
  id: string;
  content: string;
}

export class TextCutCache {
  private readonly cuts = new Map<string, TextCut>();

  constructor(private readonly limit = textCutCacheLimit) {}

  get size(): number {
    return this.cuts.size;
  }

  get(id: string): TextCut | undefined {
    return this.cuts.get(id);
  }

  /** Stores a cut; a further cut of the same sentence keeps its place and raises the revision. */
  commit(id: string, text: string): void {
    const known = this.cuts.get(id);
    if (known) {
      this.cuts.set(id, { text, revision: known.revision + 1 });
      return;
    }
    if (this.cuts.size >= this.limit) {
      const oldest = this.cuts.keys().next();
      if (!oldest.done) this.cuts.delete(oldest.value);
    }
    this.cuts.set(id, { text, revision: 1 });
  }

  /** Rewrites a recognition event of a cut sentence; other events pass unchanged. The final flag does not matter. */
  accept(id: string, content: string, _final = false): AcceptedSentence {
    const cut = this.cuts.get(id);
    if (!cut) return { id, content };
    return { id: `${id}:after:${cut.revision}`, content: remainderAfterCut(cut.text, content) };
  }

  clear(): void {
    this.cuts.clear();
  }
}

/** The part of `content` that follows the cut text, keeping the original characters from the cut point on. */
export function remainderAfterCut(cutText: string, content: string): string {
  const a = normalizedChars(cutText);
  const o = normalizedChars(content);
  const start = isPrefix(a, o) ? a.length : fuzzyCutLength(a, o);
  const at = o[start];
  if (!at) return "";
  return Array.from(content).slice(at.index).join("");
}

function isPrefix(a: NormalizedChar[], o: NormalizedChar[]): boolean {
  if (a.length > o.length) return false;
  return a.every((c, i) => c.char === o[i]!.char);
}

/**
 * The prefix length of `o` that best matches all of `a`: the smallest edit
 * distance plus a small penalty for the distance from len(a), the first on
 * ties, among lengths within the alignment window.
 */
function fuzzyCutLength(a: NormalizedChar[], o: NormalizedChar[]): number {
  const m = a.length;
  const c = Math.min(o.length, m + cutAlignmentWindow);
  // column[i] = edit distance between a[0..i) and o[0..j) for the current j.
  let column = Array.from({ length: m + 1 }, (_, i) => i);
  const distances = [column[m]!];
  for (let j = 1; j <= c; j++) {
    const next = [j];
    for (let i = 1; i <= m; i++) {
      const substitute = column[i - 1]! + (a[i - 1]!.char === o[j - 1]!.char ? 0 : 1);
      next.push(Math.min(column[i]! + 1, next[i - 1]! + 1, substitute));
    }
    column = next;
    distances.push(column[m]!);
  }
  let best = -1;
  let bestScore = Infinity;
  for (let length = Math.max(0, m - cutAlignmentWindow); length <= c; length++) {
    const score = distances[length]! + cutAlignmentPenalty * Math.abs(length - m);
    if (score < bestScore - 1e-9) {
      bestScore = score;
      best = length;
    }
  }
  return best < 0 ? o.length : best;
}
