// A microphone of its own for a test file's browsers, fed by the test
// through the sound server (scripts/with-test-env runs it): a null sink whose
// monitor is the browser's default source (PULSE_SOURCE in the browser's
// environment), and `paplay` into that sink. The sound server buffers what is
// played, so a machine too busy to read the microphone in time hears the
// speech late, never cut; Chromium's file-backed fake device starts playing
// when it is opened, before the page listens, and keeps real time by skipping
// what it could not deliver. Each microphone has its own sink, so browsers
// side by side in one run do not hear each other.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { promisify } from "node:util";
import { scaled } from "./timeout-scale.ts";

const exec = promisify(execFile);

let made = 0;

/** Loads a null sink named after this process; its module's index unloads it. */
async function loadNullSink(kind: string, format: string[]): Promise<{ sink: string; module: string }> {
  const sink = `brindlow_${kind}_${process.pid}_${++made}`;
  try {
    const { stdout } = await exec("pactl", ["load-module", "module-null-sink", `sink_name=${sink}`, ...format], { timeout: scaled(20_000) });
    return { sink, module: stdout.trim() };
  } catch (error) {
    throw new Error(`no sound server for the test's ${kind} sink (run the test inside scripts/with-test-env): ${(error as Error).message}`);
  }
}

async function unloadModule(module: string): Promise<void> {
  await exec("pactl", ["unload-module", module], { timeout: scaled(20_000) }).catch(() => {});
}

/**
 * A speaker of its own for a test file's browsers: a null sink that is the
 * browser's default sink (PULSE_SINK in its environment), whose monitor the
 * test records. Tests that listen to what their page plays then hear only
 * their own page, not another file's running side by side on the sound
 * server's default sink.
 */
export class PulseSpeaker {
  private constructor(
    readonly sink: string,
    private readonly module: string,
  ) {}

  /** Loads a null sink of its own (48 kHz stereo, as the default speaker). */
  static async create(): Promise<PulseSpeaker> {
    const { sink, module } = await loadNullSink("speaker", ["rate=48000", "channels=2", "format=float32le"]);
    return new PulseSpeaker(sink, module);
  }

  /** The environment of a browser that plays into this speaker. */
  env(base: NodeJS.ProcessEnv = process.env): Record<string, string> {
    const out: Record<string, string> = {};
    for (const [key, value] of Object.entries(base)) if (value !== undefined) out[key] = value;
    out.PULSE_SINK = this.sink;
    return out;
  }

  async close(): Promise<void> {
    await unloadModule(this.module);
  }
}

/**
 * Chromium's arguments for a browser that captures from the sound server's
 * default source without a permission prompt. The browser hands captured
 * sound to the page's process through a ring of ten device buffers and drops
 * what finds the ring full; at the default 1,024 frames that is about 0.23 s,
 * which a busy machine overruns (the page then hears speech with pieces cut
 * out). 4,096 frames give it about 0.9 s (the browser's sound output gets
 * buffers of that size too).
 */
export const soundServerMicrophoneArgs: readonly string[] = ["--use-fake-ui-for-media-stream", "--audio-buffer-size=4096"];

export interface PlayOptions {
  /** Plays the file over and over until `stop` (default: once). */
  loop?: boolean;
}

export class PulseMicrophone {
  private player: ChildProcess | null = null;
  private looping = false;

  private constructor(
    /** The null sink the test plays into. */
    readonly sink: string,
    private readonly module: string,
  ) {}

  /** Loads a null sink of its own (16 kHz mono s16le, as the capture sends it on). */
  static async create(): Promise<PulseMicrophone> {
    const { sink, module } = await loadNullSink("mic", ["rate=16000", "channels=1", "format=s16le"]);
    return new PulseMicrophone(sink, module);
  }

  /** The source a browser captures from. */
  get source(): string {
    return `${this.sink}.monitor`;
  }

  /** The environment of a browser that hears this microphone as its default one. */
  env(base: NodeJS.ProcessEnv = process.env): Record<string, string> {
    const out: Record<string, string> = {};
    for (const [key, value] of Object.entries(base)) if (value !== undefined) out[key] = value;
    out.PULSE_SOURCE = this.source;
    return out;
  }

  /** Starts playing `wav` into the microphone; a playback already running is stopped first. */
  play(wav: string, { loop = false }: PlayOptions = {}): void {
    this.stop();
    this.looping = loop;
    const start = () => {
      const player = spawn("paplay", [`--device=${this.sink}`, wav], { stdio: ["ignore", "ignore", "pipe"] });
      let problem = "";
      player.stderr?.on("data", (data: Buffer) => (problem += data.toString()));
      player.once("exit", (code) => {
        if (this.player !== player) return;
        this.player = null;
        // Said where the test's output shows it: a test that then hears nothing fails on its own wait.
        if (code !== 0) console.error(`paplay into ${this.sink} ended with ${code}: ${problem.trim()}`);
        else if (this.looping) start();
      });
      this.player = player;
    };
    start();
  }

  /** Ends the playback (the microphone hears silence from then on). */
  stop(): void {
    this.looping = false;
    const player = this.player;
    this.player = null;
    if (player && player.exitCode === null) player.kill("SIGTERM");
  }

  /** Ends the playback and unloads the sink. */
  async close(): Promise<void> {
    this.stop();
    await unloadModule(this.module);
  }
}
