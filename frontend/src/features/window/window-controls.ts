/**
 * The host's window commands that the settings and the global shortcuts use.
 * Each acts on the calling (main) window and rejects with the host's message.
 */
import { invoke } from "@/native";

export const getWindowIsAlwaysOnTop = () => invoke<boolean>("get_window_is_always_on_top");
export const setWindowAlwaysOnTop = (enabled: boolean) => invoke<null>("set_window_always_on_top", { enabled });
export const setWindowSkipTaskbar = (enabled: boolean) => invoke<null>("set_window_skip_taskbar", { enabled });
export const setTrayVisible = (visible: boolean) => invoke<null>("set_tray_visible", { visible });
export const setDockIconVisible = (visible: boolean) => invoke<null>("set_dock_icon_visible", { visible });
export const setWindowIgnoreCursorEvents = (enabled: boolean) => invoke<null>("set_window_ignore_cursor_events", { enabled });
export const moveWindowBy = (dx: number, dy: number) => invoke<null>("move_window_by", { dx, dy });
/** Whether the hot key that brings the window back is registered. */
export const isMainWindowShortcutReady = () => invoke<boolean>("is_main_window_shortcut_ready");

/** Window events of the page that keep the settings and the shortcuts in step. */
export const alwaysOnTopChangedEvent = "always-on-top-changed";
export const skipTaskbarChangedEvent = "skip-taskbar-changed";

export function announceAlwaysOnTop(enabled: boolean): void {
  window.dispatchEvent(new CustomEvent(alwaysOnTopChangedEvent, { detail: { enabled } }));
}
