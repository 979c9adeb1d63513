/**
 * A record identifier the page may use in an address: a positive safe
 * integer. A module of its own so that what only checks identifiers (the
 * stored running session, which the sign-out clears) does not bring the
 * mock interview's calls and reply schemas into the page's start.
 */
export function isMockSessionId(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0;
}
