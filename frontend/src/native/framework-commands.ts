/**
 * Typed wrappers of the desktop framework's own commands (docs/bridge.md,
 * "Framework commands"). The application's own commands are wrapped by the
 * modules that use them.
 */
import { createChannel, invoke, listen, type NativeChannel, type UnlistenFn } from "./bridge";

// Application
export const getAppVersion = () => invoke<string>("app.version");
export const getAppName = () => invoke<string>("app.name");
export const getAppIdentifier = () => invoke<string>("app.identifier");

// The current window
export type WindowTheme = "light" | "dark";
export const minimizeWindow = () => invoke<null>("window.minimize");
export const toggleMaximizeWindow = () => invoke<null>("window.toggle_maximize");
/** Raises the close request; the host sends the window to the tray. */
export const closeWindow = () => invoke<null>("window.close");
export const startDraggingWindow = () => invoke<null>("window.start_dragging");
export const isWindowMaximized = () => invoke<boolean>("window.is_maximized");
/** `null` hands the window's theme back to the system. */
export const setWindowTheme = (theme: WindowTheme | null) => invoke<null>("window.set_theme", { theme });

/**
 * Tells the host whether the page draws translucent content now; resolves
 * with whether what lies behind the window shows through the page's
 * transparent parts (a transparent window under a compositing manager).
 */
export const setWindowTranslucent = (translucent: boolean) => invoke<boolean>("window.set_translucent", { translucent });
/** The host's word when the window's translucency becomes available or unavailable. */
export const WINDOW_TRANSLUCENCY_CHANGED_EVENT = "window-translucency-changed";
export interface WindowTranslucency {
  supported: boolean;
}

export interface WindowSize {
  width: number;
  height: number;
}
export const onWindowResized = (handler: (size: WindowSize) => void): Promise<UnlistenFn> =>
  listen<WindowSize>("window-resized", (e) => handler(e.payload));

// Global shortcuts
export interface GlobalShortcutEvent {
  shortcut: string;
  id: number;
  state: "Pressed" | "Released";
}

/**
 * Registers accelerators with the system. Presses and releases arrive on the
 * returned channel, which the caller closes after unregistering them. A
 * refused registration closes the channel and rejects with the host's message.
 */
export async function registerGlobalShortcuts(
  shortcuts: string[],
  handler: (event: GlobalShortcutEvent) => void,
): Promise<NativeChannel> {
  const channel = createChannel<GlobalShortcutEvent>(handler);
  try {
    await invoke<null>("global_shortcut.register", { shortcuts, channel: channel.id });
    return channel;
  } catch (error) {
    channel.close();
    throw error;
  }
}
export const unregisterGlobalShortcuts = (shortcuts: string[]) => invoke<null>("global_shortcut.unregister", { shortcuts });
export const isGlobalShortcutRegistered = (shortcut: string) => invoke<boolean>("global_shortcut.is_registered", { shortcut });

// Updater
export interface UpdateInfo {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}
export type UpdateDownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

export interface UpdaterOptions {
  /** Time-out in milliseconds. */
  timeout?: number;
}

export interface UpdateCheckOptions extends UpdaterOptions {
  /** Extra request headers for the update manifest (and the package). */
  headers?: Record<string, string>;
}

/** The available update, or null when the installed version is current. */
export const checkForUpdate = (options: UpdateCheckOptions = {}) => {
  const args = {
    ...(options.timeout === undefined ? {} : { timeout: options.timeout }),
    ...(options.headers === undefined ? {} : { headers: options.headers }),
  };
  return invoke<UpdateInfo | null>("updater.check", Object.keys(args).length === 0 ? undefined : args);
};

/** Releases the checked update (and a downloaded package that was not installed). */
export const closeUpdate = () => invoke<null>("updater.close");

/**
 * Downloads the checked update, verifies its signature and installs it. On
 * this host installing replaces the program's executable and the promise
 * resolves; the caller then restarts the program.
 */
export async function downloadAndInstallUpdate(
  onEvent: (event: UpdateDownloadEvent) => void,
  options: UpdaterOptions = {},
): Promise<void> {
  const channel = createChannel<UpdateDownloadEvent>(onEvent);
  try {
    await invoke<null>("updater.download_and_install", {
      channel: channel.id,
      ...(options.timeout === undefined ? {} : { timeout: options.timeout }),
    });
  } finally {
    channel.close();
  }
}

// Process and links
/** Restarts the program; the promise settles only when the restart fails. */
export const restartApp = () => invoke<never>("process.restart");
/** Opens an address in the default browser. */
export const openUrl = (url: string) => invoke<null>("opener.open_url", { url });
