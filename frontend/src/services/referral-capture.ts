/**
 * Keeps a referral code of the opening address (query parameter `ref`) for
 * this browser session.
 *
 * NOT BUILT YET: `captureReferralCode` does nothing for now; the main script
 * already calls it first at start-up.
 */
export function captureReferralCode(): void {}
