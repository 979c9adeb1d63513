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
    await setIcons(hide);
  } catch {
    return null;
  }
  rememberSkipTaskbar(hide);
  return hide;
}

async function setIcons(hide: boolean): Promise<void> {
  await setWindowSkipTaskbar(hide);
  await setTrayVisible(!hide);
  if (isMacDesktop()) {
    setDockIconVisible(!hide).catch((error: unknown) => console.error("Failed to set dock icon visibility:", error));
  }
}

/** Stores the wish and tells the settings and the layout. */
function rememberSkipTaskbar(hide: boolean): void {
  try {
    localStorageOrNull()?.setItem(skipTaskbarStorageKey, JSON.stringify(hide));
  } catch {
    // The window changed; the wish is only not remembered.
  }
  window.dispatchEvent(new CustomEvent(skipTaskbarChangedEvent, { detail: { enabled: hide } }));
}

/**
 * After a start the window shows its icons whatever was stored. Once the
 * global shortcuts are registered, a stored wish to hide them is applied
 * again when the hot key that brings the window back is ready; when it is
 * not (another program holds its combination), or the window refuses, the
 * icons stay and the stored wish becomes false, so the switch shows what
 * the window does.
 */
export async function applyStoredSkipTaskbar(): Promise<void> {
  if (!isDesktopRuntime() || !readSkipTaskbarEnabled()) return;
  try {
    if (await isMainWindowShortcutReady()) {
      await setIcons(true);
      rememberSkipTaskbar(true);
      return;
    }
    toast.error(i18n.t("window.recoveryShortcutUnavailable"));
  } catch {
    // The window keeps its icons: show them again as far as it took the change.
    await setIcons(false).catch(() => undefined);
  }
  rememberSkipTaskbar(false);
}
