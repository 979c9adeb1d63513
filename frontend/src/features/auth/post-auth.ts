/**
 * The sign-in calls' own request function: POST under /auth/ with only a
 * JSON content type (no session token, no region header) and a 20 s
 * time-out, and the shapes of their replies.
 */
import { useMutation } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { getAppConfig } from "@/config/app-config";
import { isSessionTokenForm } from "@/services/auth-token-store";

export const signInFailedMessage = "Sign-in failed. Please try again.";
export const postAuthTimeoutMs = 20_000;

/** Any JSON object: what a call whose reply is not read accepts. */
export const authReplySchema = z.looseObject({});

/** A finished e-mail sign-in: a token of the session form. */
export const emailVerifyReplySchema = z.looseObject({ token: z.string().refine(isSessionTokenForm) });

const failureReplySchema = z.object({ message: z.string().trim().min(1) });

/**
 * Resolves to the reply as the schema reads it, or null for a 202 (not
 * finished yet). A failure status rejects with the reply's `message`, or with
 * "Sign-in failed. Please try again." when there is none, also when the
 * reply is not JSON at all (a proxy's error page, say). A success that the
 * schema does not accept (not a JSON object, say) is treated the same way:
 * it cannot be told from a failure. Time-outs and network failures reject
 * with their own message.
 */
export async function postAuth<S extends z.ZodType = typeof authReplySchema>(path: string, body: unknown, schema?: S): Promise<z.infer<S> | null> {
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
    const failure = failureReplySchema.safeParse(data);
    throw new Error(failure.success ? failure.data.message : signInFailedMessage);
  }
  const parsed = (schema ?? authReplySchema).safeParse(data);
  if (!parsed.success) throw new Error(signInFailedMessage);
  return parsed.data as z.infer<S>;
}

/** The code request: the address and the bot check's proof, when the check is on. */
export type SignInCodeRequest = { email: string } & Partial<{ turnstile_token: string; turnstile_transaction: string; turnstile_verifier: string }>;

/** Asks for an e-mail sign-in code; the bot check's proof travels beside the address. */
export function useSendSignInCode() {
  return useMutation({
    meta: { handlesOwnErrors: true },
    mutationFn: (body: SignInCodeRequest) => postAuth("email/send", body),
  });
}

/** Exchanges the e-mail code for a session token; resolves null while the service has not finished (202). */
export function useVerifySignInCode() {
  return useMutation({
    meta: { handlesOwnErrors: true },
    mutationFn: (body: { email: string; code: string; inviter: string }) => postAuth("email/verify", body, emailVerifyReplySchema),
  });
}
