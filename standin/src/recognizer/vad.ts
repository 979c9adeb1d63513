// Energy-based voice activity detection over 16 kHz mono s16le PCM: cuts the
// received audio into voiced segments. The audio is read in fixed frames, so
// the segments do not depend on how the stream was chunked.

export interface VadSettings {
  sampleRate: number;
  frameMs: number;
  /** A frame is voiced when its RMS level reaches this many dB below full scale. */
  thresholdDb: number;
  /** A segment ends after this much unvoiced audio (the task's max_sentence_silence). */
  endSilenceMs: number;
  /** Audio kept before the first voiced frame and after the last one. */
  preRollMs: number;
  postRollMs: number;
  /** Segments with less voiced audio than this are dropped as clicks. */
  minVoicedMs: number;
  /** A segment is cut when it grows this long. */
  maxSegmentMs: number;
}

export const defaultVadSettings: VadSettings = {
  sampleRate: 16000,
  frameMs: 20,
  thresholdDb: -40,
  endSilenceMs: 1000,
  preRollMs: 300,
  postRollMs: 300,
  minVoicedMs: 120,
  maxSegmentMs: 20000,
};

export interface Segment {
  /** Position in the stream, in samples. */
  beginSample: number;
  endSample: number;
  pcm: Buffer;
  voicedMs: number;
}

interface OpenSegment {
  beginSample: number;
  frames: Buffer[];
  voicedFrames: number;
  /** Number of frames up to and including the last voiced one. */
  framesToLastVoiced: number;
  silentFrames: number;
}

/** RMS level of s16le samples in dB below full scale (-Infinity for digital silence). */
export function levelDb(frame: Buffer): number {
  const samples = frame.length >> 1;
  if (samples === 0) return -Infinity;
  let sum = 0;
  for (let i = 0; i < samples; i++) {
    const value = frame.readInt16LE(i * 2);
    sum += value * value;
  }
  const rms = Math.sqrt(sum / samples);
  return rms === 0 ? -Infinity : 20 * Math.log10(rms / 32768);
}

export class SegmentCutter {
  readonly settings: VadSettings;
  private readonly frameBytes: number;
  private readonly frameSamples: number;
  private carry = Buffer.alloc(0);
  private cursor = 0;
  private history: Buffer[] = [];
  private current: OpenSegment | null = null;

  constructor(settings: Partial<VadSettings> = {}) {
    this.settings = { ...defaultVadSettings, ...settings };
    this.frameSamples = Math.round((this.settings.sampleRate * this.settings.frameMs) / 1000);
    this.frameBytes = this.frameSamples * 2;
  }

  private frames(ms: number): number {
    return Math.max(0, Math.round(ms / this.settings.frameMs));
  }

  /** Samples received so far (whole frames). */
  get position(): number {
    return this.cursor;
  }

  get inSpeech(): boolean {
    return this.current !== null;
  }

  /** Feeds audio; returns the segments that ended within it. */
  push(chunk: Buffer): Segment[] {
    const data = this.carry.length ? Buffer.concat([this.carry, chunk]) : chunk;
    const whole = data.length - (data.length % this.frameBytes);
    const out: Segment[] = [];
    for (let offset = 0; offset < whole; offset += this.frameBytes) {
      const segment = this.frame(Buffer.from(data.subarray(offset, offset + this.frameBytes)));
      if (segment) out.push(segment);
    }
    this.carry = Buffer.from(data.subarray(whole));
    return out;
  }

  /** Ends the stream: the open segment (if voiced enough) is returned. */
  flush(): Segment | null {
    const current = this.current;
    this.current = null;
    this.carry = Buffer.alloc(0);
    if (!current) return null;
    return this.close(current, current.frames.length);
  }

  /** Drops the open segment, if any. */
  discard(): void {
    this.current = null;
    this.carry = Buffer.alloc(0);
  }

  private frame(frame: Buffer): Segment | null {
    const voiced = levelDb(frame) >= this.settings.thresholdDb;
    const start = this.cursor;
    this.cursor += this.frameSamples;

    if (!this.current) {
      if (voiced) {
        const pre = this.history;
        this.current = {
          beginSample: start - pre.length * this.frameSamples,
          frames: [...pre, frame],
          voicedFrames: 1,
          framesToLastVoiced: pre.length + 1,
          silentFrames: 0,
        };
        this.history = [];
        return null;
      }
    } else {
      const current = this.current;
      current.frames.push(frame);
      if (voiced) {
        current.voicedFrames += 1;
        current.silentFrames = 0;
        current.framesToLastVoiced = current.frames.length;
      } else {
        current.silentFrames += 1;
      }
      let emitted: number | null = null;
      if (current.silentFrames >= this.frames(this.settings.endSilenceMs)) {
        emitted = current.framesToLastVoiced + this.frames(this.settings.postRollMs);
      } else if (current.frames.length >= this.frames(this.settings.maxSegmentMs)) {
        emitted = current.frames.length;
      }
      if (emitted === null) return null;
      this.current = null;
      // The frames after the segment's end are the pre-roll of the next one.
      const rest = current.frames.slice(emitted);
      this.history = rest.slice(Math.max(0, rest.length - this.frames(this.settings.preRollMs)));
      return this.close(current, emitted);
    }

    this.history.push(frame);
    const keep = this.frames(this.settings.preRollMs);
    while (this.history.length > keep) this.history.shift();
    return null;
  }

  private close(segment: OpenSegment, frameCount: number): Segment | null {
    const count = Math.min(frameCount, segment.frames.length);
    const voicedMs = segment.voicedFrames * this.settings.frameMs;
    if (voicedMs < this.settings.minVoicedMs) return null;
    const pcm = Buffer.concat(segment.frames.slice(0, count));
    return {
      beginSample: segment.beginSample,
      endSample: segment.beginSample + count * this.frameSamples,
      pcm,
      voicedMs,
    };
  }
}
