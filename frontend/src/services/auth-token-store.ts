/**
 * The one place that knows where the session token lives. Inside the desktop
 * host the native credential store keeps it (commands read_auth_token,
 * store_auth_token, clear_auth_token) and this module mirrors it in memory;
 * in a plain browser it lives in local storage under two keys. Every change
 * is announced by the window event "tall-wick-auth-session-changed".
 *
 * The token is a secret: nothing here logs it, and errors carry only the
 * native command's message.
 */
import { invoke, isDesktopRuntime } from "@/native";

/** Local-storage keys of the browser-held token; both hold the same value. */
export const authTokenKey = "authing_token";
export const authJwtKey = "tall-wick-jwt";

/** Dispatched on `window` (no detail) after every sign-in, sign-out or 401/403. */
export const authSessionChangedEvent = "tall-wick-auth-session-changed";

/** The fixed prefix of every session token (agreed with the service and the native store). */
export const SESSION_TOKEN_PREFIX = "bw_";
/** 3-character prefix + 43 URL-safe Base64 characters. */
export const SESSION_TOKEN_LENGTH = 46;

const base64Url43 = /^[A-Za-z0-9_-]{43}$/;

/** The prefix-and-length check the native store makes (enough for a migration). */
export function hasSessionPrefixAndLength(token: unknown): token is string {
  return typeof token === "string" && token.length === SESSION_TOKEN_LENGTH && token.startsWith(SESSION_TOKEN_PREFIX);
}

/** The whole session form: the prefix followed by exactly 43 URL-safe Base64 characters. */
export function isSessionTokenForm(token: unknown): token is string {
  return hasSessionPrefixAndLength(token) && base64Url43.test(token.slice(SESSION_TOKEN_PREFIX.length));
}

/** The token of the native store, mirrored; desktop only. */
let cachedAuthToken: string | null = null;

type InvokeFunction = (name: string, args?: Record<string, unknown>) => Promise<unknown>;
let invokeFunction: InvokeFunction | null = null;

/**
 * Invokes a native command through the host bridge, taking the bridge's
 * command function on first use. Rejects with the command's error value (a
 * message string for the token commands).
 */
export async function invokeCommand<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  invokeFunction ??= invoke;
  return (await (args === undefined ? invokeFunction(name) : invokeFunction(name, args))) as T;
}

/** The local storage, or null where there is none (or it cannot be reached). */
export function safeLocalStorage(): Storage | null {
  try {
    return typeof window !== "undefined" && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

function readStorage(key: string): string | null {
  try {
    return safeLocalStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** The browser-held token: "authing_token" when not empty, else "tall-wick-jwt" when not empty, else null. */
function webStoredToken(): string | null {
  const primary = readStorage(authTokenKey);
  if (primary) return primary;
  const secondary = readStorage(authJwtKey);
  return secondary ? secondary : null;
}

/** Removes both browser-held token keys. */
export function clearWebStoredToken(): void {
  const storage = safeLocalStorage();
  if (!storage) return;
  for (const key of [authTokenKey, authJwtKey]) {
    try {
      storage.removeItem(key);
    } catch {
      // Storage refused; nothing else to do.
    }
  }
}

export function notifyAuthSessionChanged(): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new Event(authSessionChangedEvent));
}

/** The current session token, or null when signed out. Synchronous. */
export function getAuthToken(): string | null {
  if (isDesktopRuntime()) return cachedAuthToken;
  return webStoredToken();
}

/**
 * Keeps a new session token. Desktop: the native store must accept it first;
 * only then is it mirrored and any browser-held copy removed. Browser: both
 * keys. Then the change event. Rejects (changing nothing) when the native
 * store refuses.
 */
export async function saveAuthToken(token: string): Promise<void> {
  if (isDesktopRuntime()) {
    await invokeCommand("store_auth_token", { token });
    cachedAuthToken = token;
    clearWebStoredToken();
  } else {
    const storage = safeLocalStorage();
    if (storage) {
      storage.setItem(authTokenKey, token);
      storage.setItem(authJwtKey, token);
    }
  }
  notifyAuthSessionChanged();
}

/**
 * Signs out locally: the token is forgotten and the event fired before the
 * native delete is awaited, so requests started after this call carry no
 * token even when the native delete fails (the promise then rejects).
 */
export async function clearSession(): Promise<void> {
  cachedAuthToken = null;
  clearWebStoredToken();
  notifyAuthSessionChanged();
  if (isDesktopRuntime()) {
    await invokeCommand("clear_auth_token");
  }
}

/**
 * Desktop only, once before the first render: loads the token from the
 * native store and moves a browser-held token of the session form into it
 * (a native token always wins); afterwards local storage holds no token. A
 * failing read or store rejects and keeps the browser-held keys.
 */
export async function restoreSecureSession(): Promise<void> {
  if (!isDesktopRuntime()) return;
  const stored = await invokeCommand<string | null>("read_auth_token");
  cachedAuthToken = typeof stored === "string" && stored !== "" ? stored : null;
  const webToken = webStoredToken();
  if (!cachedAuthToken && hasSessionPrefixAndLength(webToken)) {
    await invokeCommand("store_auth_token", { token: webToken });
    cachedAuthToken = webToken;
  }
  clearWebStoredToken();
}

/** Test hook: forgets the mirrored token. */
export function resetAuthTokenStoreForTests(): void {
  cachedAuthToken = null;
}
