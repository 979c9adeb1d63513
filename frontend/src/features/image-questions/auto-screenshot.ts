/**
 * Periodic screenshots on the session page: the interval setting, the rule
 * for when the native series may run, the toggle cool-down and the two
 * native commands.
 */

import { localStorageOrNull } from "@/lib/local-storage";
export const autoScreenshotIntervalKey = "autoScreenshotIntervalSeconds";
export const autoScreenshotIntervalChangedEvent = "auto-screenshot-interval-changed";
export const defaultAutoScreenshotIntervalSeconds = 30;
export const toggleCooldownMs = 800;

/** Finite values rounded and kept within 10..60 seconds; anything else 30. */
export function clampAutoScreenshotInterval(value: unknown): number {
  const n = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  if (typeof n !== "number" || !Number.isFinite(n)) return defaultAutoScreenshotIntervalSeconds;
  return Math.min(60, Math.max(10, Math.round(n)));
}

/** The stored interval (missing, unreadable or garbage: 30). */
export function readAutoScreenshotInterval(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): number {
  try {
    const raw = storage?.getItem(autoScreenshotIntervalKey);
    return clampAutoScreenshotInterval(raw ?? undefined);
  } catch {
    return defaultAutoScreenshotIntervalSeconds;
  }
}

/** Whether a toggle at `now` follows the last accepted one (at `lastAt`, 0 for none) within the cool-down. */
export function isWithinToggleCooldown(now: number, lastAt: number, cooldownMs = toggleCooldownMs): boolean {
  return lastAt > 0 && now - lastAt < cooldownMs;
}

export interface AutoScreenshotConditions {
  isWrittenTest: boolean;
  isDesktopEnvironment: boolean;
  /** The narrow layout (below 768 px) or a phone. */
  isMobile: boolean;
  recordStatus: number | null | undefined;
  inProgressStatus: number;
}

/** The series may run only for a written test in progress in the desktop host, outside the narrow layout. */
export function shouldUseNativeAutoScreenshot(c: AutoScreenshotConditions): boolean {
  return c.isWrittenTest && c.isDesktopEnvironment && !c.isMobile && c.recordStatus === c.inProgressStatus;
}

export type InvokeFn = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export function startNativeAutoScreenshot(invoke: InvokeFn, seconds: number): Promise<unknown> {
  return invoke("start_auto_screenshot_capture", { intervalSeconds: clampAutoScreenshotInterval(seconds) });
}

export function stopNativeAutoScreenshot(invoke: InvokeFn): Promise<unknown> {
  return invoke("stop_auto_screenshot_capture");
}

/** Stores the checked interval, tells the session page and returns it. */
export function saveAutoScreenshotInterval(value: unknown, storage: Pick<Storage, "setItem"> | null = localStorageOrNull()): number {
  const seconds = clampAutoScreenshotInterval(value);
  try {
    storage?.setItem(autoScreenshotIntervalKey, String(seconds));
  } catch {
    // Applies to the open page; only not remembered.
  }
  window.dispatchEvent(new CustomEvent(autoScreenshotIntervalChangedEvent, { detail: { intervalSeconds: seconds } }));
  return seconds;
}
