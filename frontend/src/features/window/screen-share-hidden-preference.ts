/**
 * The user's wish to keep the window out of screen sharing, kept across
 * starts. Missing or unreadable means yes: the window starts hidden.
 */
const key = "screenShareHiddenEnabled";

export function readScreenShareHiddenPreference(): boolean {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return true;
    const value: unknown = JSON.parse(raw);
    return typeof value === "boolean" ? value : Boolean(value);
  } catch {
    return true;
  }
}

export function writeScreenShareHiddenPreference(desired: boolean): void {
  try {
    localStorage.setItem(key, JSON.stringify(desired));
  } catch {
    // Storage may be full or disabled; the wish then lasts for this start only.
  }
}
