// Recognises voiced segments with Debian's pocketsphinx (the
// pocketsphinx_continuous program and the en-us model) against a grammar of
// the expected sentences. Each segment is written to a WAV file in a private
// temporary folder and decoded by one run of the program.
//
// A grammar decode always finds the closest expected sentence, even for
// speech that is none of them. So the same segment is also decoded by a free
// phone loop, which fits any speech; when the grammar's best path scores much
// worse than the phone loop per frame of speech, the words were something
// else and the segment yields nothing.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { accessSync, constants, existsSync } from "node:fs";
import { mkdtemp, rm, unlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { Dictionary, SentenceSet } from "./grammar.js";

export const defaultModelDir = "/usr/share/pocketsphinx/model/en-us";

export interface RecognizedSentence {
  /** Index into the sentence set. */
  sentence: number;
  text: string;
  /** Milliseconds from the start of the segment. */
  beginMs: number;
  endMs: number;
}

export interface Recognition {
  sentences: RecognizedSentence[];
  /** Phone-loop score minus grammar score per 10 ms of speech (null: not measured). */
  gap: number | null;
  /** The grammar found sentences, but the gap was too wide. */
  rejected: boolean;
}

/**
 * Gap above which a grammar match counts as other speech. Measured on espeak-ng
 * voices: the expected questions stay below 24, unrelated sentences that the
 * grammar bends into a question lie above 34.
 */
export const defaultMaxScoreGap = 30;

const phones = "AA AE AH AO AW AY B CH D DH EH ER EY F G HH IH IY JH K L M N NG OW OY P R S SH T TH UH UW V W Y Z ZH".split(" ");

export interface RecognizerOptions {
  /** The pocketsphinx_continuous program (default: found on PATH). */
  program?: string;
  /** Folder holding en-us/ and cmudict-en-us.dict. */
  modelDir?: string;
  /** A decode taking longer than this is abandoned. */
  timeoutMs?: number;
}

/** Wide beams: with the defaults the search loses long sentences ("does not match the grammar"). */
const searchArgs = ["-beam", "1e-80", "-pbeam", "1e-80", "-wbeam", "1e-60"];

function findProgram(name: string): string | null {
  for (const dir of (process.env.PATH ?? "/usr/bin").split(delimiter)) {
    const candidate = join(dir, name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // keep looking
    }
  }
  return null;
}

export function wavFile(pcm: Buffer, sampleRate = 16000): Buffer {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36, "ascii");
  header.writeUInt32LE(pcm.length, 40);
  return Buffer.concat([header, pcm]);
}

export class Recognizer {
  readonly program: string | null;
  readonly modelDir: string;
  private readonly timeoutMs: number;
  private dictionary: Dictionary | null = null;
  private folder: Promise<string> | null = null;
  private grammars = new Map<string, Promise<{ gram: string; dict: string }>>();
  private phoneLoop: Promise<{ gram: string; dict: string }> | null = null;
  private serial = 0;

  constructor(options: RecognizerOptions = {}) {
    this.program = options.program ?? findProgram("pocketsphinx_continuous");
    this.modelDir = options.modelDir ?? defaultModelDir;
    // A bound for a hung recogniser, not a speed target: a busy machine may
    // take long over a few seconds of speech.
    this.timeoutMs = options.timeoutMs ?? 120_000;
  }

  /** Why recognition cannot run here, or null when it can. */
  unavailableReason(): string | null {
    if (!this.program) return "pocketsphinx_continuous is not installed (Debian package pocketsphinx)";
    if (!existsSync(join(this.modelDir, "en-us")) || !existsSync(join(this.modelDir, "cmudict-en-us.dict"))) {
      return `the en-us model is missing under ${this.modelDir} (Debian package pocketsphinx-en-us)`;
    }
    return null;
  }

  /** The pronunciation dictionary, read once. */
  loadDictionary(): Dictionary {
    this.dictionary ??= Dictionary.load(join(this.modelDir, "cmudict-en-us.dict"));
    return this.dictionary;
  }

  /** Builds the sentence set for a list of texts (throws UnknownWordsError). */
  sentenceSet(texts: readonly string[]): SentenceSet {
    return new SentenceSet(texts, this.loadDictionary());
  }

  private workFolder(): Promise<string> {
    this.folder ??= mkdtemp(join(tmpdir(), "brindlow-standin-"));
    return this.folder;
  }

  private grammarFiles(set: SentenceSet): Promise<{ gram: string; dict: string }> {
    const key = createHash("sha256").update(set.key).digest("hex").slice(0, 16);
    let files = this.grammars.get(key);
    if (!files) {
      files = (async () => {
        const folder = await this.workFolder();
        const gram = join(folder, `${key}.gram`);
        const dict = join(folder, `${key}.dict`);
        await writeFile(gram, set.jsgf());
        await writeFile(dict, set.dictionaryText);
        return { gram, dict };
      })();
      this.grammars.set(key, files);
    }
    return files;
  }

  private phoneLoopFiles(): Promise<{ gram: string; dict: string }> {
    this.phoneLoop ??= (async () => {
      const folder = await this.workFolder();
      const gram = join(folder, "phone-loop.gram");
      const dict = join(folder, "phone-loop.dict");
      const words = phones.map((phone) => `ph_${phone.toLowerCase()}`);
      await writeFile(gram, `#JSGF V1.0;\ngrammar phones;\npublic <any> = (${words.join(" | ")})+;\n`);
      await writeFile(dict, phones.map((phone, i) => `${words[i]} ${phone}`).join("\n") + "\n");
      return { gram, dict };
    })();
    return this.phoneLoop;
  }

  private decode(wav: string, files: { gram: string; dict: string }): Promise<{ stdout: string; score: number | null }> {
    return this.run([
      "-infile", wav,
      "-hmm", join(this.modelDir, "en-us"),
      "-dict", files.dict,
      "-jsgf", files.gram,
      ...searchArgs,
      "-remove_silence", "no",
      "-time", "yes",
      "-backtrace", "yes",
    ]).then(({ stdout, stderr }) => ({ stdout, score: pathScore(stderr) }));
  }

  /**
   * The expected sentences heard in a segment of 16 kHz mono s16le PCM. With
   * `maxScoreGap` null the phone-loop check is skipped.
   */
  async recognize(pcm: Buffer, set: SentenceSet, maxScoreGap: number | null = defaultMaxScoreGap): Promise<Recognition> {
    const reason = this.unavailableReason();
    if (reason) throw new Error(reason);
    if (set.isEmpty || pcm.length === 0) return { sentences: [], gap: null, rejected: false };
    const grammar = await this.grammarFiles(set);
    const loop = maxScoreGap === null ? null : await this.phoneLoopFiles();
    const folder = await this.workFolder();
    const wav = join(folder, `segment-${process.pid}-${++this.serial}.wav`);
    await writeFile(wav, wavFile(pcm));
    try {
      const [matched, free] = await Promise.all([this.decode(wav, grammar), loop ? this.decode(wav, loop) : null]);
      const sentences = parseOutput(matched.stdout, set);
      if (sentences.length === 0 || !free || matched.score === null || free.score === null) {
        return { sentences, gap: null, rejected: false };
      }
      const frames = Math.max(1, speechFrames(matched.stdout));
      const gap = Math.round(((free.score - matched.score) / frames) * 100) / 100;
      return gap > maxScoreGap! ? { sentences: [], gap, rejected: true } : { sentences, gap, rejected: false };
    } finally {
      await unlink(wav).catch(() => {});
    }
  }

  private run(args: string[]): Promise<{ stdout: string; stderr: string }> {
    return new Promise((resolve, reject) => {
      const child = spawn(this.program!, args, { stdio: ["ignore", "pipe", "pipe"] });
      let stdout = "";
      let stderr = "";
      const timer = setTimeout(() => {
        child.kill("SIGKILL");
        reject(new Error(`pocketsphinx took longer than ${this.timeoutMs} ms`));
      }, this.timeoutMs);
      child.stdout.on("data", (chunk: Buffer) => (stdout += chunk.toString("utf8")));
      child.stderr.on("data", (chunk: Buffer) => (stderr += chunk.toString("utf8")));
      child.on("error", (error) => {
        clearTimeout(timer);
        reject(error);
      });
      child.on("close", (code) => {
        clearTimeout(timer);
        if (code === 0) resolve({ stdout, stderr });
        else reject(new Error(`pocketsphinx exited with ${code}: ${stderr.trim().split("\n").pop() ?? ""}`));
      });
    });
  }

  async close(): Promise<void> {
    const folder = this.folder;
    this.folder = null;
    this.grammars.clear();
    this.phoneLoop = null;
    if (folder) await rm(await folder, { recursive: true, force: true });
  }
}

interface TimedWord {
  word: string;
  begin: number;
  end: number;
}

const timedLine = /^(\S+) (\d+(?:\.\d+)?) (\d+(?:\.\d+)?) (\S+)$/;

/** The best path's total score, from the log line "pocketsphinx.c(N): <words> (<score>)". */
export function pathScore(log: string): number | null {
  let score: number | null = null;
  for (const match of log.matchAll(/pocketsphinx\.c\(\d+\): .*\((-?\d+)\)\s*$/gm)) score = Number(match[1]);
  return score;
}

/** 10 ms frames of the words (not fillers) in the program's timed output. */
export function speechFrames(output: string): number {
  let seconds = 0;
  for (const raw of output.split("\n")) {
    const timed = timedLine.exec(raw.trim());
    if (timed && !/^[<[(]/.test(timed[1]!)) seconds += Number(timed[3]) - Number(timed[2]);
  }
  return Math.round(seconds * 100);
}

/** Reads the program's output: a hypothesis line followed by "word begin end probability" lines. */
export function parseOutput(output: string, set: SentenceSet): RecognizedSentence[] {
  const words: TimedWord[] = [];
  let hypothesis: string[] = [];
  for (const raw of output.split("\n")) {
    const line = raw.trim();
    if (!line) continue;
    const timed = timedLine.exec(line);
    if (timed) {
      const word = timed[1]!.replace(/\(\d+\)$/, "");
      // Fillers (<sil>, [NOISE]) and null transitions ((NULL)) are not words.
      if (/^[<[(]/.test(word)) continue;
      words.push({ word, begin: Number(timed[2]), end: Number(timed[3]) });
    } else {
      hypothesis = hypothesis.concat(line.split(/\s+/));
    }
  }
  const sequence = words.length > 0 ? words : hypothesis.map((word) => ({ word, begin: 0, end: 0 }));
  const split = set.split(sequence.map((entry) => entry.word));
  if (!split) return [];
  return split.map((part) => ({
    sentence: part.sentence,
    text: set.sentences[part.sentence]!.text,
    beginMs: Math.round(sequence[part.first]!.begin * 1000),
    endMs: Math.round(sequence[part.last]!.end * 1000),
  }));
}
