/**
 * POST /auth/logout: ends the session at the service. It carries only the
 * "Jwt-Token" header; the sign-in calls under /auth/ have their own request
 * function (features/auth/post-auth), since they run without a session.
 */
import { apiRequest } from "../api-client";

export const logoutUrl = "/auth/logout";

export async function postLogout(timeoutMs: number): Promise<void> {
  await apiRequest({ method: "POST", url: logoutUrl, sessionHeaders: "sign-out", timeout: timeoutMs });
}
