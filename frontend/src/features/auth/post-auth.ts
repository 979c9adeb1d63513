/**
 * The sign-in calls' own request function: POST under /auth/ with only a
 * JSON content type (no session token, no region header) and a 20 s
 * time-out.
 */
import { getAppConfig } from "@/config/app-config";

export const signInFailedMessage = "Sign-in failed. Please try again.";
export const postAuthTimeoutMs = 20_000;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/**
 * Resolves to the reply object, or null for a 202 (not finished yet).
 * A failure status rejects with the reply's `message`, or with
 * "Sign-in failed. Please try again." when there is none, also when the
 * reply is not JSON at all (a proxy's error page, say). A success that is not
 * a JSON object is treated the same way: it cannot be told from a failure.
 * Time-outs and network failures reject with their own message.
 */
export async function postAuth<T extends object = Record<string, unknown>>(path: string, body: unknown): Promise<T | null> {
  const reply = await fetch(`${getAppConfig().API_BASE_URL}/auth/${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
    signal: AbortSignal.timeout(postAuthTimeoutMs),
  });
  if (reply.status === 202) return null;
  let data: unknown;
  try {
    data = await reply.json();
  } catch {
    data = undefined;
  }
  if (!reply.ok) {
    const message = isPlainObject(data) ? data.message : undefined;
    throw new Error(typeof message === "string" && message.trim() !== "" ? message : signInFailedMessage);
  }
  if (!isPlainObject(data)) throw new Error(signInFailedMessage);
  return data as T;
}
