/**
 * The application layout's global shortcuts: registers the "global" scope
 * with the layout's handlers whenever it mounts, the desktop flag changes or
 * the combinations change, and unregisters it when the layout goes. It also
 * keeps the statuses of both scopes for the settings, the click-through flag
 * for the top bar, and, after a restart, asks the window again to hide its
 * icons when that was the stored wish and the hot key that brings the window
 * back is in place.
 */
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { i18n } from "@/i18n";
import { useOpacity } from "@/features/window/opacity-context";
import { applySkipTaskbar, applyStoredSkipTaskbar, readSkipTaskbarEnabled } from "@/features/window/skip-taskbar";
import { announceAlwaysOnTop, getWindowIsAlwaysOnTop, moveWindowBy, setWindowAlwaysOnTop, setWindowIgnoreCursorEvents, skipTaskbarChangedEvent } from "@/features/window/window-controls";
import { GlobalShortcutGuards, globalShortcutHandlers } from "./global-shortcut-actions";
import { registerShortcutScope, unregisterShortcutScope, type ShortcutStatuses } from "./shortcut-registry";
import { useShortcutConfig, useShortcutStatuses } from "./use-shortcut-config";

export interface GlobalShortcutsState {
  /** The statuses of both scopes, by action. */
  statuses: ShortcutStatuses;
  clickThrough: boolean;
}

function enabledOf(event: Event): boolean | null {
  const enabled = (event as CustomEvent<{ enabled?: unknown } | null>).detail?.enabled;
  return typeof enabled === "boolean" ? enabled : null;
}

export function useGlobalShortcuts(desktop: boolean): GlobalShortcutsState {
  const { config, platform } = useShortcutConfig();
  const statuses = useShortcutStatuses();
  const [clickThrough, setClickThrough] = useState(false);
  const { opacityPercent, setOpacityPercent } = useOpacity();

  // What the handlers read when a key is pressed.
  const state = useRef({ clickThrough: false, iconsHidden: readSkipTaskbarEnabled(), opacity: opacityPercent });
  state.current.opacity = opacityPercent;
  const guards = useRef(new GlobalShortcutGuards());
  const setOpacity = useRef(setOpacityPercent);
  setOpacity.current = setOpacityPercent;

  // The dialog's switch and this layout's shortcut both announce their changes.
  useEffect(() => {
    const onSkipTaskbar = (event: Event) => {
      const enabled = enabledOf(event);
      if (enabled !== null) state.current.iconsHidden = enabled;
    };
    window.addEventListener(skipTaskbarChangedEvent, onSkipTaskbar);
    return () => window.removeEventListener(skipTaskbarChangedEvent, onSkipTaskbar);
  }, []);

  const storedWishApplied = useRef(false);
  useEffect(() => {
    const handlers = globalShortcutHandlers(
      {
        getAlwaysOnTop: getWindowIsAlwaysOnTop,
        setAlwaysOnTop: setWindowAlwaysOnTop,
        announceAlwaysOnTop,
        clickThrough: () => state.current.clickThrough,
        toggleClickThrough: async (enabled) => {
          if (!desktop) return;
          try {
            await setWindowIgnoreCursorEvents(enabled);
            state.current.clickThrough = enabled;
            setClickThrough(enabled);
          } catch (error) {
            console.error("Failed to set click-through mode:", error);
            toast.warning(i18n.t("window.clickThroughProtectionConflict"));
          }
        },
        moveBy: moveWindowBy,
        opacity: () => state.current.opacity,
        setOpacity: (percent) => {
          state.current.opacity = percent;
          setOpacity.current(percent);
        },
        iconsHidden: () => state.current.iconsHidden,
        hideIcons: applySkipTaskbar,
      },
      guards.current,
    );
    void registerShortcutScope({ scope: "global", config, handlers, isDesktop: desktop, platform }).then(() => {
      if (!desktop || storedWishApplied.current) return;
      storedWishApplied.current = true;
      void applyStoredSkipTaskbar();
    });
  }, [config, desktop, platform]);

  useEffect(() => () => void unregisterShortcutScope("global"), []);

  return { statuses, clickThrough };
}
