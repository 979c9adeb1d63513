/**
 * Text measures of question detection: letter-and-digit normalisation (for
 * the cut alignment and for matching early answers), the echo form (for the
 * auxiliary channel) and the joining of recognised sentences.
 */

/** One letter or digit of a text, lower-cased, with its index in code points. */
export interface NormalizedChar {
  char: string;
  index: number;
}

const letterOrDigit = /[\p{L}\p{N}]/u;

/** Letters and digits of a text (Unicode letter and number classes), lower-cased, with their code-point index. */
export function normalizedChars(text: string): NormalizedChar[] {
  const out: NormalizedChar[] = [];
  let index = 0;
  for (const char of text) {
    if (letterOrDigit.test(char)) out.push({ char: char.toLowerCase(), index });
    index += 1;
  }
  return out;
}

/** Whether two texts have the same letters and digits in the same order, ignoring case. */
export function sameNormalizedText(a: string, b: string): boolean {
  const x = normalizedChars(a);
  const y = normalizedChars(b);
  return x.length === y.length && x.every((c, i) => c.char === y[i]!.char);
}

/** Lower case without whitespace, punctuation or symbols (Unicode classes P and S). */
export function normalizeForEcho(text: string): string {
  return text.toLowerCase().replace(/[\s\p{P}\p{S}]/gu, "");
}

/** Length in code points (a CJK character or an emoji counts once). */
export function codePointLength(text: string): number {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
}

/** Minimum echo-form length for the echo test and for remembering a question. */
export const echoMinimumChars = 4;

/**
 * Whether auxiliary speech merely repeats one of the listed texts (the
 * current question, then the recent questions): both echo forms hold at
 * least four characters and one contains the other.
 */
export function isEchoOfRecentText(content: string, texts: readonly string[]): boolean {
  const spoken = normalizeForEcho(content);
  if (codePointLength(spoken) < echoMinimumChars) return false;
  return texts.some((text) => {
    const known = normalizeForEcho(text);
    return codePointLength(known) >= echoMinimumChars && (known.includes(spoken) || spoken.includes(known));
  });
}

// Han, kana, Hangul, CJK punctuation and full-width forms: text written without spaces between words.
const cjk =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\u3000-\u303f\u30fc\uff00-\uffef\u3400-\u4dbf]/u;

export function isCjkChar(char: string | undefined): boolean {
  return char !== undefined && cjk.test(char);
}

function lastChar(text: string): string | undefined {
  const chars = Array.from(text);
  return chars[chars.length - 1];
}

/**
 * Joins the text merged so far and the next recognised sentence: with a
 * space, unless either side already has white space at the join or both
 * sides are Chinese, Japanese or Korean ("Tell me about" + "your last
 * project." gives "Tell me about your last project.").
 */
export function joinSentences(before: string, next: string): string {
  if (before === "") return next;
  if (next === "") return before;
  const end = lastChar(before);
  const start = next.codePointAt(0) === undefined ? undefined : String.fromCodePoint(next.codePointAt(0)!);
  if (/\s/u.test(end ?? "") || /\s/u.test(start ?? "")) return before + next;
  if (isCjkChar(end) && isCjkChar(start)) return before + next;
  return `${before} ${next}`;
}
