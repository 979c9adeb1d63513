/**
 * The sample processing of the capture worklet, as plain code: render blocks
 * of Float32 samples at the audio context's rate in, posts of 16 kHz mono
 * signed 16-bit little-endian PCM out, about every 200 ms.
 *
 * The resampler interpolates linearly and carries its phase (the input
 * position consumed so far and the next output index) and the last sample of
 * the previous block across blocks, so block boundaries add no clicks and no
 * drift: at 48 kHz every 75 blocks of 128 frames give exactly 3,200 samples.
 */

export const PCM_SAMPLE_RATE = 16000;

/** The name the worklet registers its processor under. */
export const PCM16K_PROCESSOR_NAME = "my-processor";

/** One post of the worklet: the PCM bytes and the number of render blocks processed so far (twice). */
export interface Pcm16kMessage {
  audioData: Int8Array;
  sampleCount: number;
  bitCount: number;
}

/** Converts one sample to a signed 16-bit value: clamped, asymmetric scale; NaN becomes 0 when stored. */
export function floatToPcm16(sample: number): number {
  const s = Math.max(-1, Math.min(1, sample));
  return s < 0 ? s * 32768 : s * 32767;
}

export class Pcm16kEncoder {
  /** Input frames between posts: 0.2 s at the context's rate, at least 1. */
  readonly intervalInFrames: number;
  private framesUntilPost: number;
  private pending: Int8Array[] = [];
  private pendingBytes = 0;
  private blocks = 0;
  /** Input samples consumed before the current block. */
  private consumed = 0;
  /** Index of the next output sample. */
  private outputIndex = 0;
  /** The last sample of the previous block. */
  private previous = 0;

  constructor(readonly sampleRate: number) {
    this.intervalInFrames = Math.max(1, Math.round(0.2 * sampleRate));
    this.framesUntilPost = this.intervalInFrames;
  }

  /** Takes one render block; returns a message when 200 ms (or more) of input have gathered, else null. */
  process(block: Float32Array): Pcm16kMessage | null {
    const samples = this.resample(block);
    const bytes = new Int8Array(samples.length * 2);
    const view = new DataView(bytes.buffer);
    for (let i = 0; i < samples.length; i++) {
      // setInt16 truncates toward zero and stores NaN as 0.
      view.setInt16(i * 2, floatToPcm16(samples[i]!), true);
    }
    this.blocks += 1;

    if (bytes.length > 0) {
      this.pending.push(bytes);
      this.pendingBytes += bytes.length;
    }
    this.framesUntilPost -= block.length;
    if (this.framesUntilPost > 0) return null;
    this.framesUntilPost += this.intervalInFrames;
    const audioData = new Int8Array(this.pendingBytes);
    let offset = 0;
    for (const part of this.pending) {
      audioData.set(part, offset);
      offset += part.length;
    }
    this.pending = [];
    this.pendingBytes = 0;
    return { audioData, sampleCount: this.blocks, bitCount: this.blocks };
  }

  private resample(block: Float32Array): ArrayLike<number> {
    if (this.sampleRate === PCM_SAMPLE_RATE) return block;
    const rate = this.sampleRate;
    const start = this.consumed;
    const total = start + block.length;
    const out: number[] = [];
    let p = this.outputIndex;
    while ((p * rate) / PCM_SAMPLE_RATE <= total - 1) {
      const pos = (p * rate) / PCM_SAMPLE_RATE - start;
      const n = Math.floor(pos);
      const frac = pos - n;
      const a = n < 0 ? this.previous : block[n]!;
      const b = n + 1 < block.length ? block[n + 1]! : a;
      out.push(a + (b - a) * frac);
      p += 1;
    }
    this.outputIndex = p;
    this.consumed = total;
    if (block.length > 0) this.previous = block[block.length - 1]!;
    return out;
  }
}
