/**
 * Sign-in with Google, with the service as the go-between: the page asks the
 * service to start a transaction bound to a proof-key challenge (SHA-256 of a
 * fresh verifier), sends the user to the address the service returns, and
 * exchanges the transaction for a session token with the verifier.
 *
 * Desktop: the address opens in the default browser and the card polls the
 * exchange every 2 s for up to 5 minutes. Browser: the page itself leaves for
 * the address and `completeGoogleWebSignIn` finishes the sign-in when the
 * service sends it back; the pending attempt waits in session storage.
 */
import { getAppConfig } from "@/config/app-config";
import { invoke } from "@/native";
import { z } from "@/lib/schema";
import { googleWebLoginKey } from "./google-web-login-key";
import { postAuth } from "./post-auth";

export { googleWebLoginKey };
export const GOOGLE_WEB_LOGIN_LIFETIME_MS = 5 * 60 * 1000;
export const GOOGLE_POLL_INTERVAL_MS = 2_000;
export const GOOGLE_POLL_DEADLINE_MS = 5 * 60 * 1000;

export const googleTexts = {
  browserStatus: "Complete Google sign-in in your browser, then return here.",
  expired: "Sign-in expired. Please try again.",
  failed: "Google sign-in failed.",
  cancelled: "Google sign-in was cancelled. Please try again.",
  invalidRequest: "Invalid sign-in request.",
} as const;

const codeVerifierForm = /^[A-Za-z0-9_-]{43}$/;

/** Exactly 43 characters of the URL-safe Base64 alphabet. */
export function isCodeVerifierForm(text: unknown): text is string {
  return typeof text === "string" && codeVerifierForm.test(text);
}

function base64Url(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export interface ProofKey {
  verifier: string;
  challenge: string;
}

/** A fresh verifier (32 random bytes) and its S256 challenge. */
export async function makeProofKey(): Promise<ProofKey> {
  const verifier = base64Url(crypto.getRandomValues(new Uint8Array(32)));
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier));
  return { verifier, challenge: base64Url(new Uint8Array(digest)) };
}

export interface GoogleStartReply {
  url: string;
  transaction: string;
}

function readStartReply(reply: Record<string, unknown> | null): GoogleStartReply {
  const url = reply?.url;
  const transaction = reply?.transaction;
  if (typeof url !== "string" || url === "" || typeof transaction !== "string" || transaction === "") {
    throw new Error(googleTexts.failed);
  }
  return { url, transaction };
}

export async function startGoogleTransaction(body: Record<string, unknown>): Promise<GoogleStartReply> {
  return readStartReply(await postAuth("google/start", body));
}

const loopbackHosts = new Set(["127.0.0.1", "localhost", "[::1]"]);

/**
 * Whether the page may leave for a sign-in address from the service: https,
 * or plain http on this machine when the service itself is a plain-http
 * service on this machine (the local stand-in).
 */
export function isSafeSignInAddress(address: string, apiBaseUrl: string = getAppConfig().API_BASE_URL): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.username !== "" || url.password !== "") return false;
  if (url.protocol === "https:") return url.hostname !== "";
  if (url.protocol !== "http:") return false;
  let api: URL;
  try {
    api = new URL(apiBaseUrl);
  } catch {
    return false;
  }
  return api.protocol === "http:" && loopbackHosts.has(api.hostname) && loopbackHosts.has(url.hostname);
}

// ------------------------------------------------------------ desktop

/** An unfinished exchange may answer without a token; polling goes on then. */
const googleExchangeReplySchema = z.looseObject({ token: z.unknown().optional() });

export interface DesktopPollOptions {
  transaction: string;
  verifier: string;
  /** False once the attempt was replaced or the card closed. */
  isCurrent: () => boolean;
  now?: () => number;
}

function wait(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Polls the exchange until the user finished in the browser. Resolves with
 * the token, or null when the attempt stopped being current; rejects with
 * "Sign-in expired. Please try again." after 5 minutes, or with a failed
 * exchange's message.
 */
export async function pollGoogleExchange(options: DesktopPollOptions): Promise<string | null> {
  const now = options.now ?? Date.now;
  const deadline = now() + GOOGLE_POLL_DEADLINE_MS;
  while (options.isCurrent() && now() < deadline) {
    await wait(GOOGLE_POLL_INTERVAL_MS);
    if (!options.isCurrent()) return null;
    const reply = await postAuth(
      "google/exchange",
      { transaction: options.transaction, verifier: options.verifier },
      googleExchangeReplySchema,
    );
    if (!options.isCurrent()) return null;
    const token = reply?.token;
    if (typeof token === "string" && token !== "") return token;
  }
  if (!options.isCurrent()) return null;
  throw new Error(googleTexts.expired);
}

/** Opens the sign-in address in the default browser (the host checks it is the service's). */
export async function openInSystemBrowser(url: string): Promise<void> {
  await invoke("open_external_url", { url });
}

// ------------------------------------------------------------ browser record

export interface GoogleWebLoginRecord {
  transaction: string;
  verifier: string;
  /** Milliseconds since the epoch. */
  expires: number;
}

export function saveGoogleWebLogin(transaction: string, verifier: string, now: number = Date.now()): void {
  if (!isCodeVerifierForm(transaction) || !isCodeVerifierForm(verifier)) throw new Error(googleTexts.invalidRequest);
  const record: GoogleWebLoginRecord = { transaction, verifier, expires: now + GOOGLE_WEB_LOGIN_LIFETIME_MS };
  sessionStorage.setItem(googleWebLoginKey, JSON.stringify(record));
}

export function clearGoogleWebLogin(): void {
  try {
    sessionStorage.removeItem(googleWebLoginKey);
  } catch {
    // Storage unavailable: nothing is kept either.
  }
}

/** The stored record, null when there is none, or "unreadable". */
export function readGoogleWebLogin(): GoogleWebLoginRecord | null | "unreadable" {
  let text: string | null;
  try {
    text = sessionStorage.getItem(googleWebLoginKey);
  } catch {
    return "unreadable";
  }
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Partial<GoogleWebLoginRecord> | null;
    if (!value || typeof value !== "object") return "unreadable";
    if (typeof value.transaction !== "string" || typeof value.verifier !== "string" || typeof value.expires !== "number") {
      return "unreadable";
    }
    return { transaction: value.transaction, verifier: value.verifier, expires: value.expires };
  } catch {
    return "unreadable";
  }
}

// ------------------------------------------------------------ browser return

export const googleWebTexts = {
  cancelled: "Google sign-in was cancelled. Please try again.",
  failed: "Google sign-in failed. Please try again.",
  expired: "Sign-in expired. Please try again.",
  unavailable: "Sign-in expired or unavailable. Please try again.",
  badToken: "Sign-in failed. Please try again.",
} as const;

export const GOOGLE_WEB_EXCHANGE_TIMEOUT_MS = 10_000;

/** Takes `google_transaction` and `google_error` off the address, keeping the rest. */
function dropReturnQuery(): void {
  const url = new URL(window.location.href);
  url.searchParams.delete("google_transaction");
  url.searchParams.delete("google_error");
  window.history.replaceState(window.history.state, "", `${url.pathname}${url.search}${url.hash}`);
}

export interface CompleteGoogleWebSignInDeps {
  isDesktop: () => boolean;
  saveToken: (token: string) => Promise<void>;
  isSessionToken: (token: unknown) => token is string;
  now?: () => number;
}

/**
 * Finishes a browser Google sign-in that came back to the page: an error
 * text to show, or null (also when there was nothing to finish).
 */
export async function completeGoogleWebSignInWith(apiBaseUrl: string, deps: CompleteGoogleWebSignInDeps): Promise<string | null> {
  if (deps.isDesktop()) return null;
  try {
    const params = new URLSearchParams(window.location.search);
    const transaction = params.get("google_transaction");
    const googleError = params.get("google_error");
    const record = readGoogleWebLogin();
    if (transaction === null && record === null) return null;

    dropReturnQuery();
    clearGoogleWebLogin();

    if (transaction === null) return googleWebTexts.cancelled;
    const now = (deps.now ?? Date.now)();
    if (
      record === null ||
      record === "unreadable" ||
      !isCodeVerifierForm(transaction) ||
      transaction !== record.transaction ||
      !isCodeVerifierForm(record.verifier) ||
      record.expires <= now
    ) {
      return googleWebTexts.expired;
    }
    if (googleError !== null) return googleError === "cancelled" ? googleWebTexts.cancelled : googleWebTexts.failed;

    const reply = await fetch(`${apiBaseUrl}/auth/google/exchange`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ transaction, verifier: record.verifier }),
      signal: AbortSignal.timeout(GOOGLE_WEB_EXCHANGE_TIMEOUT_MS),
    });
    if (!reply.ok || reply.status === 202) return googleWebTexts.unavailable;
    const data = (await reply.json().catch(() => null)) as { token?: unknown } | null;
    const token = data?.token;
    if (!deps.isSessionToken(token)) return googleWebTexts.badToken;
    await deps.saveToken(token);
    return null;
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    return message || googleWebTexts.failed;
  }
}
