/** Session-storage key of the motivation line shown last on the home page. */
export const motivationStorageKey = "brindlow-home-motivation";

/**
 * The index of the next motivation line out of `count`: never `previous`
 * when that is a valid index, so two visits in a row show different lines.
 * `random` is a uniform value in [0, 1); the result is clamped so a value
 * that rounds up to the end of the range still gives a valid index.
 */
export function pickMotivationIndex(count: number, previous?: number | null, random: () => number = Math.random): number {
  if (!(count > 1)) return 0;
  const whole = Math.floor(count);
  const pick = (n: number) => Math.min(n - 1, Math.max(0, Math.floor(random() * n)));
  if (typeof previous === "number" && Number.isInteger(previous) && previous >= 0 && previous < whole) {
    const index = pick(whole - 1);
    return index >= previous ? index + 1 : index;
  }
  return pick(whole);
}

/** The stored index as a number, or null when missing, unreadable or not a whole number. */
export function readStoredMotivationIndex(storage: Pick<Storage, "getItem"> | undefined): number | null {
  try {
    const text = storage?.getItem(motivationStorageKey);
    if (text == null || !/^\d+$/.test(text)) return null;
    return Number(text);
  } catch {
    return null;
  }
}
