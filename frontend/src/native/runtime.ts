import { getHost, type HostPlatform } from "./host";

/** True inside the desktop host (its bridge object is present), false in a browser. */
export function isDesktopRuntime(): boolean {
  return getHost() !== null;
}

/** The desktop host's operating system, or null in a browser. */
export function desktopPlatform(): HostPlatform | null {
  return getHost()?.platform ?? null;
}

/**
 * The one test for "Windows desktop" that every Windows branch of the front
 * end uses (custom title bar, shortcut platform lists, readiness checks).
 * The product targets Windows; the Linux desktop host stands in for it and
 * takes the same branches. A browser is never a Windows desktop, whatever
 * its user agent says.
 */
export function isWindowsDesktop(): boolean {
  const platform = desktopPlatform();
  return platform === "windows" || platform === "linux";
}

/** The desktop host on macOS (the few macOS branches of the front end). */
export function isMacDesktop(): boolean {
  return desktopPlatform() === "macos";
}
