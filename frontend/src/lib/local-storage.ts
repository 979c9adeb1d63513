/**
 * The page's local storage, or null where there is none or it may not be
 * read (a browser that blocks storage throws on the first access). Stored
 * settings fall back to their defaults on null.
 */
export function localStorageOrNull(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}
