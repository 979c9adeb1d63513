/**
 * A record identifier the page may use in an address (a positive safe
 * integer) and the mock interview's error. A module of its own so that what
 * only checks identifiers (the stored running session, which the sign-out
 * clears) does not bring the mock interview's calls and reply schemas into
 * the page's start.
 */
export function isMockSessionId(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0;
}

/** What a call with an identifier that `isMockSessionId` refuses fails with. */
export const invalidMockSessionIdText = "Invalid mock interview session id";

export class MockInterviewError extends Error {
  readonly code: number | undefined;
  readonly statusCode: number | undefined;
  constructor(message: string, code?: number, statusCode?: number) {
    super(message);
    this.name = "MockInterviewError";
    this.code = code;
    this.statusCode = statusCode;
  }
}
