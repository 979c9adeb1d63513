import { describe, expect, it } from "vitest";
import { Pcm16kEncoder, floatToPcm16, type Pcm16kMessage } from "./pcm16k-encoder";

const BLOCK = 128;

/** A 440 Hz tone at `rate`, `frames` long. */
function tone(rate: number, frames: number, from = 0): Float32Array {
  const out = new Float32Array(frames);
  for (let i = 0; i < frames; i++) out[i] = 0.6 * Math.sin((2 * Math.PI * 440 * (from + i)) / rate);
  return out;
}

/** Feeds `blocks` render blocks of a continuous tone; returns the posts with the block number after which each came. */
function run(rate: number, blocks: number, blockLength = BLOCK): { after: number; message: Pcm16kMessage }[] {
  const encoder = new Pcm16kEncoder(rate);
  const posts: { after: number; message: Pcm16kMessage }[] = [];
  for (let b = 1; b <= blocks; b++) {
    const message = encoder.process(tone(rate, blockLength, (b - 1) * blockLength));
    if (message) posts.push({ after: b, message });
  }
  return posts;
}

function samplesOf(bytes: Int8Array): number[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return Array.from({ length: bytes.length / 2 }, (_, i) => view.getInt16(i * 2, true));
}

function concat(messages: Pcm16kMessage[]): Int8Array {
  const out = new Int8Array(messages.reduce((sum, m) => sum + m.audioData.length, 0));
  let offset = 0;
  for (const m of messages) {
    out.set(m.audioData, offset);
    offset += m.audioData.length;
  }
  return out;
}

describe("Pcm16kEncoder", () => {
  it.each([
    { rate: 16000, blocksPerPost: 25 },
    { rate: 48000, blocksPerPost: 75 },
  ])("at $rate Hz posts 6,400 bytes (200 ms) every $blocksPerPost blocks of 128 frames", ({ rate, blocksPerPost }) => {
    const posts = run(rate, blocksPerPost * 4);
    expect(posts.map((p) => p.after)).toEqual([1, 2, 3, 4].map((n) => n * blocksPerPost));
    expect(posts.map((p) => p.message.audioData.length)).toEqual([6400, 6400, 6400, 6400]);
    expect(posts.map((p) => [p.message.sampleCount, p.message.bitCount])).toEqual([1, 2, 3, 4].map((n) => [n * blocksPerPost, n * blocksPerPost]));
  });

  it("at 44.1 kHz posts about 200 ms each time and drifts by nothing over many posts", () => {
    const posts = run(44100, 69 * 20);
    const sizes = posts.map((p) => p.message.audioData.length);
    for (const size of sizes) expect(Math.abs(size - 6400)).toBeLessThanOrEqual(2 * 16000 * (BLOCK / 44100) + 2);
    // The samples of all posts are exactly those of resampling the whole input at once.
    const lastBlock = posts.at(-1)!.after;
    const inputFrames = lastBlock * BLOCK;
    const expected = Math.floor(((inputFrames - 1) * 16000) / 44100) + 1;
    expect(concat(posts.map((p) => p.message)).length / 2).toBe(expected);
  });

  it("carries its phase and last sample across blocks: block-wise output equals one-shot output", () => {
    for (const rate of [48000, 44100, 22050]) {
      const interval = Math.round(0.2 * rate);
      const frames = interval * 3;
      const whole = new Pcm16kEncoder(rate).process(tone(rate, frames))!;
      const blockwise = new Pcm16kEncoder(rate);
      const messages: Pcm16kMessage[] = [];
      const signal = tone(rate, frames);
      for (let start = 0; start < frames; start += BLOCK) {
        const message = blockwise.process(signal.subarray(start, Math.min(frames, start + BLOCK)));
        if (message) messages.push(message);
      }
      expect(samplesOf(concat(messages)), `rate ${rate}`).toEqual(samplesOf(whole.audioData));
    }
  });

  it("at 48 kHz takes every third input sample exactly (the interpolation points fall on samples)", () => {
    const signal = tone(48000, 9600);
    const encoder = new Pcm16kEncoder(48000);
    const messages: Pcm16kMessage[] = [];
    for (let start = 0; start < signal.length; start += BLOCK) {
      const message = encoder.process(signal.subarray(start, start + BLOCK));
      if (message) messages.push(message);
    }
    const samples = samplesOf(concat(messages));
    expect(samples).toHaveLength(3200);
    expect(samples).toEqual(Array.from({ length: 3200 }, (_, p) => Math.trunc(floatToPcm16(signal[p * 3]!)) | 0));
  });

  it("at 16 kHz passes the samples through, converted to s16le", () => {
    const encoder = new Pcm16kEncoder(16000);
    const block = new Float32Array(3200);
    block.set([1, -1, 0.5, -0.5, 0, 2, -2, Number.NaN, -0.00001, 0.99999]);
    const message = encoder.process(block)!;
    expect(samplesOf(message.audioData).slice(0, 10)).toEqual([32767, -32768, 16383, -16384, 0, 32767, -32768, 0, 0, 32766]);
    // Low byte first: 32767 is 0xff 0x7f, -32768 is 0x00 0x80.
    expect(Array.from(message.audioData.slice(0, 4))).toEqual([-1, 127, 0, -128]);
  });

  it("keeps an interval of at least one frame at tiny rates", () => {
    // 0.2 × 2 Hz rounds to 0: the interval is at least one frame.
    const encoder = new Pcm16kEncoder(2);
    expect(encoder.intervalInFrames).toBe(1);
    expect(encoder.process(new Float32Array([0.1]))).not.toBeNull();
  });

  it.each([48000, 44100])("at %i Hz, ten seconds in chunks of uneven sizes give 160,000 samples, within one", (rate) => {
    const encoder = new Pcm16kEncoder(rate);
    const sizes = [128, 441, 37, 1024, 2, 960];
    let fed = 0;
    let samples = 0;
    for (let i = 0; fed < rate * 10; i++) {
      const size = Math.min(sizes[i % sizes.length]!, rate * 10 - fed);
      const message = encoder.process(tone(rate, size, fed));
      fed += size;
      if (message) samples += message.audioData.length / 2;
    }
    expect(Math.abs(samples - 160000)).toBeLessThanOrEqual(1);
  });
});
