import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { levelDb, SegmentCutter, type Segment } from "../src/recognizer/vad.js";
import { blocks, silence } from "./helpers.js";

/** A 440 Hz tone at the given peak level (fraction of full scale). */
function tone(ms: number, peak = 0.5): Buffer {
  const samples = Math.round(ms * 16);
  const out = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) out.writeInt16LE(Math.round(Math.sin((2 * Math.PI * 440 * i) / 16000) * peak * 32767), i * 2);
  return out;
}

function cut(pcm: Buffer, chunk = 6400, settings = {}): { segments: Segment[]; rest: Segment | null } {
  const cutter = new SegmentCutter(settings);
  const segments = blocks(pcm, chunk).flatMap((block) => cutter.push(block));
  return { segments, rest: cutter.flush() };
}

const ms = (samples: number) => samples / 16;

describe("energy VAD", () => {
  it("measures levels in dB below full scale", () => {
    assert.equal(levelDb(silence(20)), -Infinity);
    assert.ok(Math.abs(levelDb(tone(20, 1)) - -3.01) < 0.1, "a full-scale sine is about -3 dBFS");
    assert.ok(Math.abs(levelDb(tone(20, 0.01)) - -43.0) < 0.2);
  });

  const cases: { name: string; audio: Buffer; spans: [number, number][] }[] = [
    { name: "one burst, with pre- and post-roll", audio: Buffer.concat([silence(1000), tone(600), silence(1500)]), spans: [[700, 1900]] },
    {
      name: "a pause longer than the end silence splits",
      audio: Buffer.concat([silence(500), tone(400), silence(1200), tone(400), silence(1500)]),
      spans: [[200, 1200], [1800, 2800]],
    },
    {
      name: "a short pause stays inside one segment",
      audio: Buffer.concat([silence(500), tone(400), silence(500), tone(400), silence(1500)]),
      spans: [[200, 2100]],
    },
    { name: "a click is dropped", audio: Buffer.concat([silence(500), tone(60), silence(1500)]), spans: [] },
    { name: "audio below the threshold is silence", audio: Buffer.concat([silence(500), tone(800, 0.005), silence(1500)]), spans: [] },
    { name: "digital silence yields nothing", audio: silence(3000), spans: [] },
    {
      name: "speech longer than the maximum is cut",
      audio: Buffer.concat([tone(25000), silence(1500)]),
      spans: [[0, 20000], [20000, 25300]],
    },
  ];
  for (const { name, audio, spans } of cases) {
    it(name, () => {
      const { segments, rest } = cut(audio);
      assert.equal(rest, null);
      assert.deepEqual(
        segments.map((s) => [ms(s.beginSample), ms(s.endSample)]),
        spans,
      );
      for (const segment of segments) assert.equal(segment.pcm.length, (segment.endSample - segment.beginSample) * 2);
    });
  }

  it("gives the same segments however the stream is chunked", () => {
    const audio = Buffer.concat([silence(300), tone(500), silence(1100), tone(700, 0.2), silence(1300), tone(300)]);
    const reference = cut(audio, audio.length);
    for (const size of [6400, 333, 2]) {
      const other = cut(audio, size);
      assert.deepEqual(
        other.segments.map((s) => [s.beginSample, s.endSample, s.pcm.toString("base64")]),
        reference.segments.map((s) => [s.beginSample, s.endSample, s.pcm.toString("base64")]),
        `chunks of ${size} bytes`,
      );
      assert.equal(other.rest?.beginSample, reference.rest?.beginSample);
    }
  });

  it("leaves speech still open to flush, or drops it on discard", () => {
    const audio = Buffer.concat([silence(500), tone(600)]);
    const cutter = new SegmentCutter();
    assert.deepEqual(cutter.push(audio), []);
    assert.equal(cutter.inSpeech, true);
    const rest = cutter.flush();
    assert.deepEqual(rest && [ms(rest.beginSample), ms(rest.endSample)], [200, 1100]);

    const dropping = new SegmentCutter();
    dropping.push(audio);
    dropping.discard();
    assert.equal(dropping.flush(), null);
  });

  it("follows the configured end silence", () => {
    const audio = Buffer.concat([silence(500), tone(400), silence(600), tone(400), silence(2500)]);
    assert.equal(cut(audio, 6400, { endSilenceMs: 1000 }).segments.length, 1);
    assert.equal(cut(audio, 6400, { endSilenceMs: 400 }).segments.length, 2);
  });
});
