/**
 * Which pieces of a question or answer are translated on their own, and the
 * settings rules of translation.
 */
import { revisionOf, type TranslationKind } from "./translation-stream";

/** Translation settings: fields of the record's `info` and the sync message "translation_settings". */
export interface TranslationSettings {
  question_translation_language?: string;
  answer_translation_language?: string;
  translation_revision?: number;
}

/** Longest text translated, in code points. */
export const translationSourceLimit: Record<TranslationKind, number> = { question: 4000, answer: 16000 };
/** A segment may end at a sentence end once it spans this many UTF-16 units. */
export const segmentMinUnits = 80;
/** A segment is cut at whitespace once it spans this many units. */
export const segmentMaxUnits = 2801;

export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

/** Splits a text after sentence ends (outside code fences) into segments of at least 80 units, forced at 2,801. */
export function splitTranslationSegments(text: string, complete: boolean): string[] {
  const segments: string[] = [];
  let start = 0;
  let inCode = false;
  const push = (end: number) => {
    const piece = text.slice(start, end).trim();
    if (piece) segments.push(piece);
    start = end;
  };
  for (let i = 0; i < text.length; i++) {
    if (text.startsWith("```", i)) {
      inCode = !inCode;
      i += 2;
      continue;
    }
    const ch = text[i]!;
    const sentenceEnd =
      !inCode &&
      (ch === "。" || ch === "！" || ch === "？" || ch === "\n" || ((ch === "." || ch === "!" || ch === "?") && i + 1 < text.length && /\s/.test(text[i + 1]!)));
    if (sentenceEnd && i - start >= segmentMinUnits - 1) {
      push(i + 1);
      continue;
    }
    if (i - start >= segmentMaxUnits - 1 && /\s/.test(ch)) push(i + 1);
  }
  if (complete) push(text.length);
  return segments;
}

/** The segments of a question or answer: none until complete; a long question is split, anything else is one segment. */
export function translationSegmentsFor(kind: TranslationKind, text: string, complete: boolean): string[] {
  const trimmed = text.trim();
  if (!complete || trimmed === "") return [];
  if (kind === "question" && codePointLength(trimmed) > translationSourceLimit.question) return splitTranslationSegments(trimmed, true);
  return [trimmed];
}

/**
 * The segments shown: those of `translationSegmentsFor`, except that a
 * question whose segments have no result shows the split form's segments
 * that do (results made elsewhere from the split form still show).
 */
export function displayedTranslationSegments(kind: TranslationKind, text: string, complete: boolean, withResults: ReadonlySet<string>): string[] {
  const segments = translationSegmentsFor(kind, text, complete);
  if (kind !== "question" || segments.some((s) => withResults.has(s))) return segments;
  const split = splitTranslationSegments(text.trim(), complete).filter((s) => withResults.has(s));
  return split.length > 0 ? split : segments;
}

export function translationLanguageFor(settings: TranslationSettings | null | undefined, kind: TranslationKind): string {
  const language = kind === "question" ? settings?.question_translation_language : settings?.answer_translation_language;
  return typeof language === "string" ? language : "";
}

export function changedTranslationKinds(before: TranslationSettings | null | undefined, after: TranslationSettings): TranslationKind[] {
  return (["question", "answer"] as const).filter((kind) => translationLanguageFor(before, kind) !== translationLanguageFor(after, kind));
}

export function matchesTranslationLanguage(settings: TranslationSettings | null | undefined, kind: TranslationKind, language: string): boolean {
  return translationLanguageFor(settings, kind) === language;
}

export function isOlderRevision(next: TranslationSettings, current: TranslationSettings | null | undefined): boolean {
  return current != null && revisionOf(next.translation_revision) < revisionOf(current.translation_revision);
}
