/** The stored speaking speed ("ttsSpeed"): a number, 1 when absent or unreadable. */
export const ttsSpeedStorageKey = "ttsSpeed";

export function readTtsSpeed(storage: Pick<Storage, "getItem"> | null = globalThis.localStorage ?? null): number {
  try {
    const value = Number.parseFloat(storage?.getItem(ttsSpeedStorageKey) ?? "");
    return Number.isFinite(value) && value > 0 ? value : 1;
  } catch {
    return 1;
  }
}
