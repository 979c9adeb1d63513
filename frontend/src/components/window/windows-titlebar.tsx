import type { ReactNode } from "react";
import { isWindowsDesktop } from "@/native";

export const WINDOWS_TITLEBAR_CLASS = "desktop-windows-titlebar";

/**
 * Marks the root element for the custom title bar on a Windows desktop (the
 * Linux desktop host counts as one); the style sheet then reserves its
 * height through "--app-titlebar-height".
 */
export function applyWindowsTitlebarClass(root: HTMLElement = document.documentElement): void {
  root.classList.toggle(WINDOWS_TITLEBAR_CLASS, isWindowsDesktop());
}

/**
 * The custom title bar of the frameless main window.
 *
 * NOT BUILT YET: for now it only renders its children (no caption buttons,
 * no drag area), so that the provider tree of startApp already has its final
 * order.
 */
export function WindowsTitlebar({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
