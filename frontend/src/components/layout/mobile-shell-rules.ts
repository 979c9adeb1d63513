/** Paths shown with the bottom tabs on narrow screens in a browser. */
export const bottomTabPaths: readonly string[] = ["/home", "/copilot", "/me"];

export function isBottomTabPath(path: string): boolean {
  return bottomTabPaths.includes(path);
}

/** The live session pages (not the start page). */
export function isSessionPath(path: string): boolean {
  return path.startsWith("/interview/") && path !== "/interview/start";
}

/**
 * Pages that have the mobile back header in a browser: not a bottom-tab
 * path, not a session path, not "/" or "/home".
 */
export function hasMobileBackHeader(path: string): boolean {
  return !isBottomTabPath(path) && !isSessionPath(path) && path !== "/" && path !== "/home";
}

/** Id of the element of the mobile header into which pages place their header action. */
export const MOBILE_HEADER_ACTION_SLOT_ID = "mobile-shell-header-action-slot";
