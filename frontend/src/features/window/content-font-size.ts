/**
 * The text size of answers and questions ("copilotContentFontSizePx", whole
 * pixels from 12 to 20, 14 when unset or unreadable). Saving it tells every
 * open answer view through the window event
 * "copilot-content-font-size-changed" {fontSizePx}.
 */
import { localStorageOrNull } from "@/lib/local-storage";
import { useEffect, useState } from "react";

export const contentFontSizeKey = "copilotContentFontSizePx";
export const contentFontSizeChangedEvent = "copilot-content-font-size-changed";
export const defaultContentFontSize = 14;
export const minContentFontSize = 12;
export const maxContentFontSize = 20;

/** A finite number rounded and kept within 12 to 20; anything else 14. */
export function clampContentFontSize(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return defaultContentFontSize;
  return Math.min(maxContentFontSize, Math.max(minContentFontSize, Math.round(value)));
}

export function readContentFontSize(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): number {
  try {
    const raw = storage?.getItem(contentFontSizeKey);
    if (raw === null || raw === undefined || raw.trim() === "") return defaultContentFontSize;
    return clampContentFontSize(Number(raw));
  } catch {
    return defaultContentFontSize;
  }
}

/** Stores the clamped size, tells the open views and returns it. */
export function saveContentFontSize(value: unknown, storage: Pick<Storage, "setItem"> | null = localStorageOrNull()): number {
  const size = clampContentFontSize(value);
  try {
    storage?.setItem(contentFontSizeKey, String(size));
  } catch {
    // The size still applies to the open views; it is only not remembered.
  }
  window.dispatchEvent(new CustomEvent(contentFontSizeChangedEvent, { detail: { fontSizePx: size } }));
  return size;
}

/** The current answer text size, following every change. */
export function useContentFontSize(): number {
  const [size, setSize] = useState(() => readContentFontSize());
  useEffect(() => {
    const onChange = (event: Event) => {
      const detail = (event as CustomEvent<{ fontSizePx?: unknown } | null>).detail;
      setSize(typeof detail?.fontSizePx === "number" ? clampContentFontSize(detail.fontSizePx) : readContentFontSize());
    };
    // Another window of the same origin (a viewer tab) changed the stored size.
    const onStorage = (event: StorageEvent) => {
      if (event.key === contentFontSizeKey || event.key === null) setSize(readContentFontSize());
    };
    window.addEventListener(contentFontSizeChangedEvent, onChange);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(contentFontSizeChangedEvent, onChange);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
  return size;
}
