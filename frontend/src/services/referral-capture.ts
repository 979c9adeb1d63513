/**
 * The referral code of the opening address, kept for this browser session.
 *
 * NOT BUILT YET: `captureReferralCode` does nothing for now (the main script
 * already calls it first at start-up); `getReferralCode` reads what a capture
 * stored, so the sign-in calls already send it as `inviter`.
 */
export const referralStorageKey = "brindlow.referral";
export const referralCodePattern = /^[A-Za-z0-9_-]{1,64}$/;

export function captureReferralCode(): void {}

/** The stored referral code when it still has the code's form, else "" (also when storage fails). */
export function getReferralCode(): string {
  try {
    const stored = window.sessionStorage.getItem(referralStorageKey) ?? "";
    return referralCodePattern.test(stored) ? stored : "";
  } catch {
    return "";
  }
}
