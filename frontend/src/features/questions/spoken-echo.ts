/**
 * The program's own voice on the live channels. Read-aloud plays through the
 * default output, which system-audio capture hears (and a microphone near
 * the speakers too), so the recogniser turns the program's reading into
 * sentences of its own. A sentence that merely repeats what the program
 * reads, or read a moment ago, is no question: the echo test of the
 * auxiliary channel, held against the texts read aloud. Conservative: only
 * a sentence wholly contained in a text the program spoke counts, so speech
 * that adds anything of its own (a real question) is never dropped.
 */
import { codePointLength, echoMinimumChars, normalizeForEcho } from "./text-measures";

/**
 * What a sentence of a live channel is, held against the texts the program
 * reads aloud: its own voice ("echo"), too short to tell while it may still
 * grow into its voice ("undecided", partial sentences only), or someone
 * speaking ("speech").
 */
export type SpokenEchoVerdict = "echo" | "undecided" | "speech";

export function spokenEcho(content: string, spokenTexts: readonly string[], final: boolean): SpokenEchoVerdict {
  const heard = normalizeForEcho(content);
  const spoken = spokenTexts.map(normalizeForEcho).filter((text) => codePointLength(text) >= echoMinimumChars);
  if (spoken.length === 0 || !spoken.some((text) => text.includes(heard))) return "speech";
  if (codePointLength(heard) >= echoMinimumChars) return "echo";
  // A few letters fit into any reading: a final sentence that short is
  // speech (as in the echo test), a partial one waits for its next words.
  return final ? "speech" : "undecided";
}

/** How long a reading is still heard after its sound stopped: what the recogniser is still working on. */
export const spokenEchoLingerMs = 15_000;
/** Fewer characters per second than any voice speaks at the slowest speed: how long a text's sound may last. */
export const spokenCharsPerSecond = 5;
/** Readings kept at most (the newest). */
export const spokenReadingLimit = 4;

interface Reading {
  text: string;
  /** Until when its sound may still reach the recogniser. */
  heardUntil: number;
  silenced: boolean;
}

/**
 * What the program read aloud lately: the reading in progress (its text so
 * far) and earlier readings whose sound may still be heard. A reading's
 * sound may last as long as its text takes to speak at the slowest voice
 * after its last piece, and ends at once when it is silenced; either way the
 * recogniser may still deliver it for `spokenEchoLingerMs`.
 */
export class SpokenTextLog {
  private readings: Reading[] = [];

  constructor(private readonly now: () => number = () => performance.now()) {}

  /** A new reading starts; the one before it stops sounding. */
  begin(): void {
    this.silence();
    this.readings = [{ text: "", heardUntil: this.now() + spokenEchoLingerMs, silenced: false }, ...this.readings].slice(0, spokenReadingLimit);
  }

  /** A piece of the reading in progress went to the voice. */
  append(text: string): void {
    const reading = this.readings[0];
    if (!reading || reading.silenced || text === "") return;
    reading.text += text;
    reading.heardUntil = this.now() + (codePointLength(reading.text) / spokenCharsPerSecond) * 1000 + spokenEchoLingerMs;
  }

  /** The reading in progress stops sounding now (its client was disconnected). */
  silence(): void {
    const reading = this.readings[0];
    if (!reading || reading.silenced) return;
    reading.silenced = true;
    reading.heardUntil = Math.min(reading.heardUntil, this.now() + spokenEchoLingerMs);
  }

  /** The texts whose sound may still be heard, newest first. */
  texts(): string[] {
    const now = this.now();
    this.readings = this.readings.filter((reading) => reading.heardUntil >= now);
    return this.readings.map((reading) => reading.text).filter((text) => text !== "");
  }
}
