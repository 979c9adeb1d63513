/**
 * Levels of captured sound for the meters: `pcmLevel` turns one chunk of
 * signed 16-bit little-endian PCM into a level from 0 to 1 (rms and peak,
 * shaped so speech fills the bar), `smoothLevel` rises fast and falls slower.
 */

/** The level (0..1) of a chunk of s16le PCM bytes; an odd last byte is ignored. */
export function pcmLevel(chunk: ArrayBufferView | ArrayBuffer): number {
  const bytes = chunk instanceof ArrayBuffer ? new Uint8Array(chunk) : new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
  const samples = Math.floor(bytes.length / 2);
  if (samples === 0) return 0;
  let sumSquares = 0;
  let peak = 0;
  for (let i = 0; i < samples; i++) {
    const low = bytes[2 * i]!;
    const high = bytes[2 * i + 1]!;
    const value = ((high << 24) >> 16) | low; // the high byte signed, the low byte unsigned
    const sample = value / 32768;
    sumSquares += sample * sample;
    const magnitude = Math.abs(sample);
    if (magnitude > peak) peak = magnitude;
  }
  const rms = Math.sqrt(sumSquares / samples);
  return Math.max(Math.min(1, Math.pow(rms * 18, 0.68)), Math.min(1, peak * 4));
}

/** Fast rise, slower fall. */
export function smoothLevel(previous: number, next: number): number {
  return next > previous ? previous * 0.2 + next * 0.8 : previous * 0.55 + next * 0.45;
}

/** The bar's fill as a whole percentage of the level clamped to 0..1. */
export function levelPercent(level: number): number {
  if (!Number.isFinite(level)) return 0;
  return Math.round(Math.min(1, Math.max(0, level)) * 100);
}

/** Steps of the level that assistive technology is told about. */
export const accessibleLevelStep = 10;

/**
 * The level's value for assistive technology: the bar's percentage in steps
 * of ten. Every change of a meter's value is an accessibility event; while
 * sound is heard the bars change up to ten times a second by a percent or
 * two, which tells a listener nothing and costs each time.
 */
export function accessibleLevelPercent(level: number): number {
  return Math.round(levelPercent(level) / accessibleLevelStep) * accessibleLevelStep;
}
