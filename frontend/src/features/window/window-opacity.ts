/**
 * The window's opacity ("app_opacity_percent_v2", whole percent 10 to 100 in
 * steps of 10). The page body is drawn with that opacity over the
 * transparent native window; 10 % is composited as 20 %, so the window never
 * becomes more than 80 % transparent. Older builds stored "app_opacity" (a
 * level 1 to 5, or a percentage); it is migrated on the first read.
 *
 * The inline start-up script applies the stored value before the first
 * paint with the same rules; this module owns every later change.
 */
import { localStorageOrNull } from "@/lib/local-storage";
export const opacityStorageKey = "app_opacity_percent_v2";
export const legacyOpacityStorageKey = "app_opacity";
export const opacitySteps: readonly number[] = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100];
export const defaultOpacityPercent = 100;
/** Opacity of the legacy levels 1 to 5. */
export const legacyOpacityLevels: readonly number[] = [60, 70, 80, 90, 100];

/** The list value closest to x (the earliest on a tie); the fallback for a non-finite x. */
export function nearestValue(x: number, list: readonly number[], fallback: number): number {
  if (!Number.isFinite(x) || list.length === 0) return fallback;
  let best = list[0]!;
  for (const value of list) {
    if (Math.abs(value - x) < Math.abs(best - x)) best = value;
  }
  return best;
}

export function snapOpacity(x: number): number {
  return nearestValue(x, opacitySteps, defaultOpacityPercent);
}

/** The opacity the body is drawn with: the snapped value, 10 drawn as 20. */
export function compositedOpacity(x: number): number {
  const snapped = snapOpacity(x);
  return snapped === 10 ? 20 : snapped;
}

/** The step `delta` places away from x's step, kept within the list. */
export function stepOpacity(x: number, delta: number): number {
  const index = opacitySteps.indexOf(snapOpacity(x));
  const next = Math.min(opacitySteps.length - 1, Math.max(0, index + Math.trunc(delta)));
  return opacitySteps[next]!;
}

type OpacityStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

function fromLegacy(raw: string): number {
  if (raw.trim() === "") return defaultOpacityPercent;
  const value = Number(raw);
  if (!Number.isFinite(value)) return defaultOpacityPercent;
  if (value > 5) return nearestValue(value, legacyOpacityLevels, defaultOpacityPercent);
  const level = Math.min(5, Math.max(1, Math.round(value)));
  return legacyOpacityLevels[level - 1]!;
}

/**
 * The stored opacity. A current value that is not one of the steps reads as
 * 100 and is written back; a legacy value is migrated to the current key and
 * removed. Missing storage or any storage error gives 100.
 */
export function readOpacityPercent(storage: OpacityStorage | null = localStorageOrNull()): number {
  if (!storage) return defaultOpacityPercent;
  try {
    const current = storage.getItem(opacityStorageKey);
    let percent: number;
    if (current !== null) {
      const value = current.trim() === "" ? Number.NaN : Number(current);
      percent = opacitySteps.includes(value) ? value : defaultOpacityPercent;
    } else {
      const legacy = storage.getItem(legacyOpacityStorageKey);
      if (legacy === null) return defaultOpacityPercent;
      percent = fromLegacy(legacy);
    }
    storage.setItem(opacityStorageKey, String(percent));
    storage.removeItem(legacyOpacityStorageKey);
    return percent;
  } catch {
    return defaultOpacityPercent;
  }
}

/** Snaps x to a step, stores it (storage failures ignored) and returns it. */
export function saveOpacityPercent(x: number, storage: OpacityStorage | null = localStorageOrNull()): number {
  const percent = snapOpacity(x);
  try {
    storage?.setItem(opacityStorageKey, String(percent));
  } catch {
    // The opacity still applies to this page; it is only not remembered.
  }
  return percent;
}
