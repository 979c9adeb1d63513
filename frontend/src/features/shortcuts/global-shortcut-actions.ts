/**
 * What the layout's global shortcuts do to the window, with their guards:
 * click-through and hiding the icons share one 300 ms pause (a second press
 * right after either does nothing), and opacity steps at most once per
 * 120 ms. The guards measure with a monotonic clock, so a change of the
 * system's wall clock never blocks an action or lets one repeat.
 */
import type { ShortcutHandlers } from "./shortcut-registry";
import { stepOpacity } from "@/features/window/window-opacity";

export const toggleGuardMs = 300;
export const opacityGuardMs = 120;
export const moveStepPx = 30;

export const monotonicNow = (): number => performance.now();

export interface GlobalShortcutDependencies {
  now?: () => number;
  getAlwaysOnTop(): Promise<boolean>;
  setAlwaysOnTop(enabled: boolean): Promise<unknown>;
  announceAlwaysOnTop(enabled: boolean): void;
  /** The layout's click-through flag. */
  clickThrough(): boolean;
  /** The click-through toggle: resolves once the window took the new state or the failure was reported. */
  toggleClickThrough(enabled: boolean): Promise<unknown>;
  moveBy(dx: number, dy: number): Promise<unknown>;
  opacity(): number;
  setOpacity(percent: number): void;
  /** The layout's copy of the icons-hidden flag. */
  iconsHidden(): boolean;
  /** The layout's hide-icons operation. */
  hideIcons(hide: boolean): Promise<unknown>;
}

/** The guards that outlive a registration: click-through's busy flag and the time shared with hiding the icons. */
export class GlobalShortcutGuards {
  clickThroughBusy = false;
  lastToggleAt = Number.NEGATIVE_INFINITY;
}

const moves = [
  ["moveUp", 0, -moveStepPx, "up"],
  ["moveDown", 0, moveStepPx, "down"],
  ["moveLeft", -moveStepPx, 0, "left"],
  ["moveRight", moveStepPx, 0, "right"],
] as const;

/** The handlers of the global scope; each registration makes a fresh opacity guard. */
export function globalShortcutHandlers(deps: GlobalShortcutDependencies, guards: GlobalShortcutGuards): ShortcutHandlers {
  const now = deps.now ?? monotonicNow;
  const opacity = { busy: false, lastAt: Number.NEGATIVE_INFINITY };
  const withinToggleGuard = () => now() - guards.lastToggleAt < toggleGuardMs;

  const changeOpacity = (delta: number) => {
    if (opacity.busy || now() - opacity.lastAt < opacityGuardMs) return;
    opacity.busy = true;
    try {
      const next = stepOpacity(deps.opacity(), delta);
      deps.setOpacity(next);
      opacity.lastAt = now();
    } finally {
      opacity.busy = false;
    }
  };

  const handlers: ShortcutHandlers = {
    alwaysOnTop: () => {
      void deps
        .getAlwaysOnTop()
        .then(async (enabled) => {
          await deps.setAlwaysOnTop(!enabled);
          deps.announceAlwaysOnTop(!enabled);
        })
        .catch(() => undefined);
    },
    clickThrough: () => {
      if (guards.clickThroughBusy || withinToggleGuard()) return;
      guards.clickThroughBusy = true;
      void deps
        .toggleClickThrough(!deps.clickThrough())
        .catch(() => undefined)
        .finally(() => {
          guards.lastToggleAt = now();
          guards.clickThroughBusy = false;
        });
    },
    increaseOpacity: () => changeOpacity(1),
    decreaseOpacity: () => changeOpacity(-1),
    // The host's own hot key acts; the handler only has the action registered.
    toggleMainWindow: () => undefined,
    hideTaskbar: () => {
      if (withinToggleGuard()) return;
      guards.lastToggleAt = now();
      void deps.hideIcons(!deps.iconsHidden()).catch(() => undefined);
    },
  };
  for (const [action, dx, dy, word] of moves) {
    handlers[action] = () => {
      deps.moveBy(dx, dy).catch((error: unknown) => console.error(`Failed to move window ${word}:`, error));
    };
  }
  return handlers;
}
