// Recognises voiced segments with Debian's pocketsphinx (the
// pocketsphinx_continuous program and the en-us model) against a grammar of
// the expected sentences. Each segment is written to a WAV file in a private
// temporary folder and decoded by one run of the program.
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
  private serial = 0;

  constructor(options: RecognizerOptions = {}) {
    this.program = options.program ?? findProgram("pocketsphinx_continuous");
    this.modelDir = options.modelDir ?? defaultModelDir;
    this.timeoutMs = options.timeoutMs ?? 20000;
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

  /** The expected sentences heard in a segment of 16 kHz mono s16le PCM (empty: none). */
  async recognize(pcm: Buffer, set: SentenceSet): Promise<RecognizedSentence[]> {
    const reason = this.unavailableReason();
    if (reason) throw new Error(reason);
    if (set.isEmpty || pcm.length === 0) return [];
    const { gram, dict } = await this.grammarFiles(set);
    const folder = await this.workFolder();
    const wav = join(folder, `segment-${process.pid}-${++this.serial}.wav`);
    await writeFile(wav, wavFile(pcm));
    try {
      const output = await this.run([
        "-infile", wav,
        "-hmm", join(this.modelDir, "en-us"),
        "-dict", dict,
        "-jsgf", gram,
        ...searchArgs,
        "-remove_silence", "no",
        "-time", "yes",
        "-logfn", "/dev/null",
      ]);
      return parseOutput(output, set);
    } finally {
      await unlink(wav).catch(() => {});
    }
  }

  private run(args: string[]): Promise<string> {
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
        if (code === 0) resolve(stdout);
        else reject(new Error(`pocketsphinx exited with ${code}: ${stderr.trim().split("\n").pop() ?? ""}`));
      });
    });
  }

  async close(): Promise<void> {
    const folder = this.folder;
    this.folder = null;
    this.grammars.clear();
    if (folder) await rm(await folder, { recursive: true, force: true });
  }
}

interface TimedWord {
  word: string;
  begin: number;
  end: number;
}

const timedLine = /^(\S+) (\d+(?:\.\d+)?) (\d+(?:\.\d+)?) (\S+)$/;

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
