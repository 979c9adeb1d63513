/**
 * The stored speaking speed ("ttsSpeed", the decimal text of a number from
 * 0.5 to 2 in steps of 0.1). What is read back is checked: anything that is
 * not a number gives 1, a number is kept within the range and rounded to
 * one decimal.
 */
import { localStorageOrNull } from "@/lib/local-storage";
export const ttsSpeedStorageKey = "ttsSpeed";
export const defaultTtsSpeed = 1;
export const minTtsSpeed = 0.5;
export const maxTtsSpeed = 2;

export function clampTtsSpeed(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return defaultTtsSpeed;
  const rounded = Math.round(value * 10) / 10;
  return Math.min(maxTtsSpeed, Math.max(minTtsSpeed, rounded));
}

export function readTtsSpeed(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): number {
  try {
    const raw = storage?.getItem(ttsSpeedStorageKey);
    if (raw === null || raw === undefined || raw.trim() === "") return defaultTtsSpeed;
    return clampTtsSpeed(Number(raw));
  } catch {
    return defaultTtsSpeed;
  }
}

/** Stores the checked speed (storage failures ignored) and returns it. */
export function saveTtsSpeed(value: number, storage: Pick<Storage, "setItem"> | null = localStorageOrNull()): number {
  const speed = clampTtsSpeed(value);
  try {
    storage?.setItem(ttsSpeedStorageKey, String(speed));
  } catch {
    // Used for this page only.
  }
  return speed;
}
