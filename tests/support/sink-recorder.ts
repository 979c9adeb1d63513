// What a PulseAudio sink plays, as the tests hear it: `parec` records the
// sink's monitor (16 kHz mono s16le, with a short latency so an idle null
// sink does not hold back seconds of sound) while the test runs, and the
// recording is measured in 20 ms windows against a loudness threshold.
import { spawn, type ChildProcess } from "node:child_process";

const rate = 16_000;
const windowMs = 20;
const windowBytes = ((rate * windowMs) / 1000) * 2;

export interface SoundMeasure {
  /** Milliseconds recorded so far. */
  recordedMs: number;
  /** Milliseconds of windows louder than the threshold. */
  loudMs: number;
  /** From the start of the first loud window to the end of the last one (0 without sound). */
  spanMs: number;
  /** Quiet milliseconds since the last loud window (all of the recording without sound). */
  quietSinceMs: number;
  /** The loudest window, in dB below full scale. */
  peakDb: number;
}

/** The measure of 16-bit little-endian mono PCM. */
export function measurePcm(pcm: Buffer, thresholdDb = -45): SoundMeasure {
  const windows = Math.floor(pcm.length / windowBytes);
  let loud = 0;
  let first = -1;
  let last = -1;
  let peak = -Infinity;
  for (let w = 0; w < windows; w++) {
    let sum = 0;
    for (let i = w * windowBytes; i < (w + 1) * windowBytes; i += 2) {
      const v = pcm.readInt16LE(i) / 32768;
      sum += v * v;
    }
    const db = 10 * Math.log10(sum / (windowBytes / 2) || 1e-12);
    peak = Math.max(peak, db);
    if (db > thresholdDb) {
      loud += 1;
      if (first < 0) first = w;
      last = w;
    }
  }
  return {
    recordedMs: windows * windowMs,
    loudMs: loud * windowMs,
    spanMs: first < 0 ? 0 : (last - first + 1) * windowMs,
    quietSinceMs: (last < 0 ? windows : windows - last - 1) * windowMs,
    peakDb: Number.isFinite(peak) ? Math.round(peak) : -120,
  };
}

/** The playing length of constant-rate MP3 bytes. */
export function mp3DurationMs(bytes: number, kilobitsPerSecond: number): number {
  return (bytes * 8) / kilobitsPerSecond;
}

export class SinkRecorder {
  private readonly chunks: Buffer[] = [];
  private size = 0;
  private failure = "";

  private constructor(private readonly process: ChildProcess) {
    process.stdout?.on("data", (data: Buffer) => {
      this.chunks.push(data);
      this.size += data.length;
    });
    process.stderr?.on("data", (data: Buffer) => (this.failure += data.toString()));
  }

  /** Starts recording what `sink` plays (its ".monitor" source). */
  static start(sink = "test_speaker"): SinkRecorder {
    const parec = spawn("parec", ["-d", `${sink}.monitor`, "--raw", "--format=s16le", `--rate=${rate}`, "--channels=1", "--latency-msec=20"], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    return new SinkRecorder(parec);
  }

  /** What was recorded so far; fails when the recorder ended on its own. */
  measure(thresholdDb?: number): SoundMeasure {
    if (this.process.exitCode !== null) throw new Error(`parec ended (${this.process.exitCode}): ${this.failure.trim()}`);
    return measurePcm(Buffer.concat(this.chunks, this.size), thresholdDb);
  }

  /** Bytes recorded so far: the recorder runs once this grows. */
  get recordedBytes(): number {
    return this.size;
  }

  stop(): void {
    if (this.process.exitCode === null) this.process.kill("SIGTERM");
  }
}
