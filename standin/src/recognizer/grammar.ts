// The sentences the recognizer expects, as a JSGF grammar and a pronunciation
// dictionary cut down to their words. The grammar accepts one or more of the
// sentences in a row, so two questions spoken with a short pause between them
// come back as two sentences.
import { readFileSync } from "node:fs";

/** Lower-case words of a sentence as the pronunciation dictionary spells them. */
export function normalizeWords(text: string): string[] {
  return text
    .toLowerCase()
    .replace(/[\u2018\u2019]/g, "'")
    .replace(/[-_/]/g, " ")
    .replace(/[^a-z0-9' ]/g, " ")
    .split(/\s+/)
    .map((word) => word.replace(/^'+|'+$/g, ""))
    .filter((word) => word.length > 0);
}

export class Dictionary {
  private constructor(private readonly entries: Map<string, string[]>) {}

  /** Reads a CMU-style dictionary: "word PH ON ES" and "word(2) PH ON ES" lines. */
  static load(path: string): Dictionary {
    const entries = new Map<string, string[]>();
    for (const line of readFileSync(path, "utf8").split("\n")) {
      const space = line.indexOf(" ");
      if (space <= 0) continue;
      const head = line.slice(0, space);
      const word = head.replace(/\(\d+\)$/, "");
      const list = entries.get(word);
      if (list) list.push(line.trim());
      else entries.set(word, [line.trim()]);
    }
    return new Dictionary(entries);
  }

  has(word: string): boolean {
    return this.entries.has(word);
  }

  lines(word: string): string[] {
    return this.entries.get(word) ?? [];
  }
}

export class UnknownWordsError extends Error {
  constructor(readonly words: string[]) {
    super(`words missing from the pronunciation dictionary: ${words.join(", ")}`);
  }
}

export interface ExpectedSentence {
  /** The sentence as configured; this is the text sent to the page. */
  text: string;
  words: string[];
}

export interface SentenceSplit {
  sentence: number;
  /** Range of hypothesis words [first, last]. */
  first: number;
  last: number;
}

export class SentenceSet {
  readonly sentences: ExpectedSentence[] = [];

  constructor(texts: readonly string[], dictionary: Dictionary) {
    const seen = new Set<string>();
    const unknown = new Set<string>();
    for (const text of texts) {
      const words = normalizeWords(text);
      if (words.length === 0) continue;
      for (const word of words) if (!dictionary.has(word)) unknown.add(word);
      const key = words.join(" ");
      if (seen.has(key)) continue;
      seen.add(key);
      this.sentences.push({ text: text.trim(), words });
    }
    if (unknown.size > 0) throw new UnknownWordsError([...unknown].sort());
    this.dictionaryText = this.buildDictionary(dictionary);
  }

  readonly dictionaryText: string;

  get key(): string {
    return this.sentences.map((sentence) => sentence.words.join(" ")).join("\n");
  }

  get isEmpty(): boolean {
    return this.sentences.length === 0;
  }

  jsgf(): string {
    const rules = this.sentences.map((sentence, i) => `<s${i}> = ${sentence.words.join(" ")};`);
    const choice = this.sentences.map((_, i) => `<s${i}>`).join(" | ");
    return ["#JSGF V1.0;", "grammar expected;", ...rules, `public <utterance> = (${choice})+;`, ""].join("\n");
  }

  private buildDictionary(dictionary: Dictionary): string {
    const words = new Set(this.sentences.flatMap((sentence) => sentence.words));
    return [...words].sort().flatMap((word) => dictionary.lines(word)).join("\n") + "\n";
  }

  /**
   * Splits recognised words into expected sentences (fewest sentences wins);
   * null when the words are not a sequence of expected sentences.
   */
  split(words: readonly string[]): SentenceSplit[] | null {
    const n = words.length;
    if (n === 0) return null;
    const best: (SentenceSplit[] | null)[] = new Array(n + 1).fill(null);
    best[0] = [];
    for (let start = 0; start < n; start++) {
      const before = best[start];
      if (!before) continue;
      this.sentences.forEach((sentence, index) => {
        const end = start + sentence.words.length;
        if (end > n) return;
        for (let k = 0; k < sentence.words.length; k++) if (words[start + k] !== sentence.words[k]) return;
        const candidate = [...before, { sentence: index, first: start, last: end - 1 }];
        const known = best[end];
        if (!known || candidate.length < known.length) best[end] = candidate;
      });
    }
    return best[n] ?? null;
  }
}
