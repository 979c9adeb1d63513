/**
 * The session headers of the service's requests and what a refused session
 * does: the header rules of a request, the region and token headers, and the
 * local sign-out after a 401 or 403. Shared by the service client
 * (./api-client, which passes them on) and the HTTP client (./http-client).
 */
import { clearSession } from "./auth-token-store";

/**
 * Which session headers a request through `apiClient` carries:
 * - "rest" (the default): "X-Client-Region" and, when signed in, "jwt-token";
 *   a 401 or 403 reply signs the user out locally.
 * - "sign-out": the single header "Jwt-Token" with the current token (empty
 *   when there is none) and no region; the caller decides what a 401 or 403
 *   means.
 */
export type SessionHeaderRule = "rest" | "sign-out";

declare module "axios" {
  interface AxiosRequestConfig {
    sessionHeaders?: SessionHeaderRule;
  }
}

export const CLIENT_REGION = "US";
export const CLIENT_REGION_HEADER = "X-Client-Region";
export const SESSION_TOKEN_HEADER = "jwt-token";
export const SESSION_CLEANUP_RETRY_WARNING = "Secure session cleanup requires retry.";

/** Whether a failure is an HTTP reply with one of the given statuses. */
export function hasHttpStatus(error: unknown, ...statuses: number[]): boolean {
  const status = (error as { response?: { status?: unknown } } | null | undefined)?.response?.status;
  return typeof status === "number" && statuses.includes(status);
}

/**
 * Signs the user out locally after the service refused the session. The
 * native delete is not awaited; its failure only leaves a console warning
 * (the page is already signed out).
 */
export function clearRejectedSession(): void {
  void clearSession().catch(() => console.warn(SESSION_CLEANUP_RETRY_WARNING));
}
