/**
 * Hiding the program's icons: the taskbar button and the tray icon go away
 * together (the stored wish "skipTaskbarEnabled"), and the main-window hot key
 * is then the only way back, so hiding needs that hot key to be registered.
 */
import { localStorageOrNull } from "@/lib/local-storage";
import { toast } from "sonner";
import { i18n } from "@/i18n";
import { isDesktopRuntime, isMacDesktop } from "@/native";
import { isMainWindowShortcutReady, setDockIconVisible, setTrayVisible, setWindowSkipTaskbar, skipTaskbarChangedEvent } from "./window-controls";

export const skipTaskbarStorageKey = "skipTaskbarEnabled";

/** The stored wish (JSON boolean); anything else, or no storage, is false. */
export function readSkipTaskbarEnabled(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): boolean {
  try {
    return JSON.parse(storage?.getItem(skipTaskbarStorageKey) ?? "false") === true;
  } catch {
    return false;
  }
}

/**
 * Hides (or shows) the taskbar button and the tray icon. Resolves with the
 * new state when the window took it, or null when nothing changed: outside
 * the desktop host, when the recovery hot key is not registered (hiding only;
 * an error toast says so), or when a command failed. A failure after the
 * first command leaves the window changed and the stored wish as it was.
 */
export async function applySkipTaskbar(hide: boolean): Promise<boolean | null> {
  if (!isDesktopRuntime()) return null;
  try {
    if (hide && !(await isMainWindowShortcutReady())) {
      toast.error(i18n.t("window.recoveryShortcutUnavailable"));
      return null;
    }
    await setWindowSkipTaskbar(hide);
    await setTrayVisible(!hide);
  } catch {
    return null;
  }
  if (isMacDesktop()) {
    setDockIconVisible(!hide).catch((error: unknown) => console.error("Failed to set dock icon visibility:", error));
  }
  try {
    localStorageOrNull()?.setItem(skipTaskbarStorageKey, JSON.stringify(hide));
  } catch {
    // The window changed; the wish is only not remembered.
  }
  window.dispatchEvent(new CustomEvent(skipTaskbarChangedEvent, { detail: { enabled: hide } }));
  return hide;
}

/**
 * The combination that shows or hides the main window, as the hint under the
 * switch names it: the user's own from "shortcutConfig", else the default.
 */
export function recoveryShortcutText(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): string {
  try {
    const stored: unknown = JSON.parse(storage?.getItem("shortcutConfig") ?? "null");
    const value = stored !== null && typeof stored === "object" ? (stored as Record<string, unknown>).toggleMainWindow : undefined;
    if (typeof value === "string" && value.trim() !== "") return value.trim();
  } catch {
    // Unreadable: the default below.
  }
  return "Control+Alt+W";
}
