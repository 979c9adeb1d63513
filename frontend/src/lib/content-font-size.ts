/**
 * The answer text size shared by the session pages ("copilotContentFontSizePx":
 * whole pixels 12 to 20, 14 by default). A change is announced with the
 * window event "copilot-content-font-size-changed" so every open page follows.
 */
export const contentFontSizeKey = "copilotContentFontSizePx";
export const contentFontSizeEvent = "copilot-content-font-size-changed";
export const minContentFontSize = 12;
export const maxContentFontSize = 20;
export const defaultContentFontSize = 14;

export function clampContentFontSize(value: unknown): number {
  const n = typeof value === "number" ? value : Number.parseInt(String(value ?? ""), 10);
  if (!Number.isFinite(n)) return defaultContentFontSize;
  return Math.min(maxContentFontSize, Math.max(minContentFontSize, Math.round(n)));
}

export function readContentFontSize(storage: Pick<Storage, "getItem"> | null = globalThis.localStorage ?? null): number {
  try {
    const raw = storage?.getItem(contentFontSizeKey);
    return raw === null || raw === undefined ? defaultContentFontSize : clampContentFontSize(raw);
  } catch {
    return defaultContentFontSize;
  }
}

export function saveContentFontSize(value: number, storage: Pick<Storage, "setItem"> | null = globalThis.localStorage ?? null): number {
  const size = clampContentFontSize(value);
  try {
    storage?.setItem(contentFontSizeKey, String(size));
  } catch {
    // Storage refused: the size holds for this page only.
  }
  globalThis.dispatchEvent?.(new CustomEvent(contentFontSizeEvent, { detail: size }));
  return size;
}
