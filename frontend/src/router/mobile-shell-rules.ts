import { isDesktopRuntime } from "@/native";

/** Paths shown with the bottom tabs on narrow screens in a browser. */
export const bottomTabPaths: readonly string[] = ["/home", "/copilot", "/me"];

/** Widest viewport (px) that counts as a phone; wider is "md". */
export const MOBILE_MAX_WIDTH_PX = 767;
export const MOBILE_MEDIA_QUERY = `(max-width: ${MOBILE_MAX_WIDTH_PX}px)`;

export function isBottomTabPath(path: string): boolean {
  return bottomTabPaths.includes(path);
}

/** A browser (never the desktop host) with a viewport of at most 767 px. */
export function isMobileWebViewport(): boolean {
  if (isDesktopRuntime() || typeof window === "undefined") return false;
  return window.matchMedia?.(MOBILE_MEDIA_QUERY).matches ?? window.innerWidth <= MOBILE_MAX_WIDTH_PX;
}

function queryOf(search: string | URLSearchParams): URLSearchParams {
  return typeof search === "string" ? new URLSearchParams(search) : search;
}

/** The query parameter `hideBottomTab` is "true". */
export function isBottomTabHidden(search: string | URLSearchParams): boolean {
  return queryOf(search).get("hideBottomTab") === "true";
}

/** Outside the desktop host, on a bottom-tab path, unless hidden by the query. */
export function shouldShowBottomTabs(path: string, search: string | URLSearchParams): boolean {
  return !isDesktopRuntime() && isBottomTabPath(path) && !isBottomTabHidden(search);
}

/** The live session pages (not the start page). */
export function isSessionPath(path: string): boolean {
  return path.startsWith("/interview/") && path !== "/interview/start";
}

export { isFromMe } from "@/lib/from-me-navigation";

/** A session path whose query marks a written test (`source` = "written-test"). */
export function isWrittenTestSession(path: string, search: string | URLSearchParams): boolean {
  return path.startsWith("/interview/") && queryOf(search).get("source") === "written-test";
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

/**
 * Where the mobile back button leads from the current address, or null for
 * no back action ("/", "/home" and the bottom-tab pages).
 */
export function mobileBackTargetFor(path: string, search: string | URLSearchParams): string | null {
  const query = queryOf(search);
  const fromMe = query.get("from") === "me";
  const withFrom = (target: string) => (fromMe ? `${target}?from=me` : target);

  if (path === "/" || path === "/home" || isBottomTabPath(path)) return null;
  if (path === "/interview/start") return "/copilot?tab=interview";
  if (path === "/resume/diagnosis-detail") {
    const params = new URLSearchParams({ hideBottomTab: "true" });
    const resumeId = query.get("resumeId");
    if (resumeId !== null) params.set("resumeId", resumeId);
    if (fromMe) params.set("from", "me");
    return `/resume/diagnosis-history?${params.toString()}`;
  }
  if (path === "/resume/prediction" || path === "/resume/diagnose" || path === "/resume/diagnosis-history") return withFrom("/resume");
  if (path.startsWith("/interview/")) return withFrom(query.get("source") === "written-test" ? "/written-test" : "/interview");
  if (path.startsWith("/written-test/")) return withFrom("/written-test");
  if (path.startsWith("/mock-interview-record/") || path.startsWith("/mock-interview/")) return withFrom("/mock-interview");
  for (const section of ["/resume", "/knowledge", "/hotwords"]) {
    if (path.startsWith(`${section}/`)) return withFrom(section);
  }
  if (fromMe) return "/me";
  if (["/interview", "/written-test", "/mock-interview", "/mock-interview-record", "/mock-interview-start"].includes(path)) return "/copilot";
  if (["/resume", "/knowledge", "/hotwords", "/client-download", "/share"].includes(path)) return "/me";
  return "/home";
}
