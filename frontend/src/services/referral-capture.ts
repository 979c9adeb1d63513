/**
 * The referral code of the opening address, kept for this browser session.
 * The main script calls `captureReferralCode` first at start-up; the sign-in
 * calls send `getReferralCode()` as `inviter`.
 */
export const referralStorageKey = "brindlow.referral";
export const referralCodePattern = /^[A-Za-z0-9_-]{1,64}$/;

/**
 * The raw `ref` value of a query, or null. A value written with percent
 * escapes is refused rather than decoded, so "%2E" or "%25" can never slip a
 * full stop or a percent sign past the code's form.
 */
export function referralCodeFromSearch(search: string): string | null {
  for (const pair of search.replace(/^\?/, "").split("&")) {
    const equals = pair.indexOf("=");
    const name = equals < 0 ? pair : pair.slice(0, equals);
    if (name !== "ref") continue;
    const value = equals < 0 ? "" : pair.slice(equals + 1);
    return referralCodePattern.test(value) ? value : null;
  }
  return null;
}

/**
 * Stores the `ref` code of the opening address unless this browser session
 * already holds a valid one: the first code of a session wins. An invalid
 * code is ignored, and so are storage failures.
 */
export function captureReferralCode(search: string = window.location.search): void {
  const code = referralCodeFromSearch(search);
  if (code === null) return;
  try {
    const stored = window.sessionStorage.getItem(referralStorageKey) ?? "";
    if (referralCodePattern.test(stored)) return;
    window.sessionStorage.setItem(referralStorageKey, code);
  } catch {
    // storage unavailable: the session simply has no referral code
  }
}

/** The stored referral code when it still has the code's form, else "" (also when storage fails). */
export function getReferralCode(): string {
  try {
    const stored = window.sessionStorage.getItem(referralStorageKey) ?? "";
    return referralCodePattern.test(stored) ? stored : "";
  } catch {
    return "";
  }
}
