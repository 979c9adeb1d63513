/**
 * The live page's shortcuts. In the desktop host the "interview" scope is
 * registered while the record is in progress (screenshot, multi-image,
 * periodic screenshots for written tests, pause, deep think, read aloud and
 * scrolling), registered inactive whenever the record is in another state,
 * registered again when the combinations change, and unregistered when the
 * page is left. Inside the page, in the browser too, the configured pause
 * and deep-think combinations work while the record runs (keys typed into a
 * text field are left alone).
 */
import { useCallback, useEffect, useRef } from "react";
import { matchesAccelerator, registerShortcutScope, unregisterShortcutScope, type ShortcutHandlers } from "@/features/shortcuts/shortcut-registry";
import { useShortcutConfig } from "@/features/shortcuts/use-shortcut-config";
import { monotonicNow } from "@/features/shortcuts/global-shortcut-actions";
import { isDesktopRuntime } from "@/native";
import { RecordStatus } from "@/services/service-enums";
import { sendSyncCommand } from "@/services/sync";

export const scrollStepPx = 200;
export const scrollSyncThrottleMs = 120;

/** What the page's shortcuts act on. */
export interface SessionShortcutActions {
  requestScreenshot(): void;
  toggleAutoScreenshot(): void;
  toggleMultiImage(): void;
  togglePause(): void;
  /** Deep think through its 300 ms debounce. */
  toggleDeepThink(): void;
  toggleReadAloud(): void;
  /** Scrolls the card list (or the window) by the given pixels, anchoring suspended. */
  scrollCards(deltaPx: number): void;
  sendScrollSync(direction: "up" | "down"): void;
}

/** The handlers of the interview scope; `autoScreenshot` only for written tests. */
export function interviewShortcutHandlers(actions: () => SessionShortcutActions, options: { autoScreenshotEnabled: boolean }): ShortcutHandlers {
  const scroll = (direction: "up" | "down") => {
    actions().scrollCards(direction === "up" ? -scrollStepPx : scrollStepPx);
    actions().sendScrollSync(direction);
  };
  return {
    screenshot: () => actions().requestScreenshot(),
    ...(options.autoScreenshotEnabled ? { autoScreenshot: () => actions().toggleAutoScreenshot() } : {}),
    multiImage: () => actions().toggleMultiImage(),
    pauseResume: () => actions().togglePause(),
    deepThinkToggle: () => actions().toggleDeepThink(),
    ttsToggle: () => actions().toggleReadAloud(),
    scrollUp: () => scroll("up"),
    scrollDown: () => scroll("down"),
  };
}

/** Tells the viewers following the record to scroll too, at most once per 120 ms; failures are only logged. */
export function createScrollSync(recordId: number, send = sendSyncCommand, now = monotonicNow): (direction: "up" | "down") => void {
  let last = Number.NEGATIVE_INFINITY;
  return (direction) => {
    const at = now();
    if (at - last < scrollSyncThrottleMs) return;
    last = at;
    send({ record_id: recordId, command: "scroll", action: direction, payload: { target: "content", unit: "px", amount: scrollStepPx } }).catch((error: unknown) =>
      console.warn("Failed to send the scroll to the viewers:", error),
    );
  };
}

export interface UseSessionShortcutsOptions {
  status: number | null;
  isWrittenTest: boolean;
  actions: Omit<SessionShortcutActions, "sendScrollSync">;
  recordId: number;
}

export function useSessionShortcuts({ status, isWrittenTest, actions, recordId }: UseSessionShortcutsOptions): void {
  const desktop = isDesktopRuntime();
  const { config, platform } = useShortcutConfig();
  const running = status === RecordStatus.RecordStatusInProgress;
  const latest = useRef<SessionShortcutActions | null>(null);
  const scrollSync = useRef<((direction: "up" | "down") => void) | null>(null);
  scrollSync.current ??= createScrollSync(recordId);
  latest.current = { ...actions, sendScrollSync: (direction) => scrollSync.current!(direction) };

  const apply = useCallback(
    (active: boolean) =>
      registerShortcutScope({
        scope: "interview",
        config,
        handlers: interviewShortcutHandlers(() => latest.current!, { autoScreenshotEnabled: isWrittenTest }),
        isDesktop: desktop,
        platform,
        active,
      }),
    [config, desktop, isWrittenTest, platform],
  );

  // Active exactly while the record is in progress in the desktop host; a new config registers again.
  useEffect(() => {
    if (status === null) return;
    void apply(desktop && running);
  }, [apply, desktop, running, status]);
  useEffect(() => () => void unregisterShortcutScope("interview"), []);

  // The page's own keys, in the browser too.
  useEffect(() => {
    if (!running) return;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA")) return;
      if (matchesAccelerator(event, config.pauseResume, platform)) {
        event.preventDefault();
        latest.current!.togglePause();
      } else if (matchesAccelerator(event, config.deepThinkToggle, platform)) {
        event.preventDefault();
        latest.current!.toggleDeepThink();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [config, platform, running]);
}
