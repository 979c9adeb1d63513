/**
 * Completion of a Google sign-in that returned to the page in a browser
 * (called once by startApp before the first render; see
 * features/auth/google-sign-in.ts). The sign-in module, with its reply
 * schemas, is loaded only when there is something to finish: a returning
 * `google_transaction` in the address or a pending attempt in session
 * storage (or storage that cannot be read, which the completion reports).
 */
import { isDesktopRuntime } from "@/native";
import { googleWebLoginKey } from "./google-web-login-key";

function googleReturnPending(): boolean {
  if (new URLSearchParams(window.location.search).has("google_transaction")) return true;
  try {
    return window.sessionStorage.getItem(googleWebLoginKey) !== null;
  } catch {
    return true;
  }
}

export async function completeGoogleWebSignIn(apiBaseUrl: string): Promise<string | null> {
  if (isDesktopRuntime() || !googleReturnPending()) return null;
  const [{ completeGoogleWebSignInWith }, { isSessionTokenForm, saveAuthToken }] = await Promise.all([
    import("./google-sign-in"),
    import("@/services/auth-token-store"),
  ]);
  return completeGoogleWebSignInWith(apiBaseUrl, {
    isDesktop: isDesktopRuntime,
    saveToken: saveAuthToken,
    isSessionToken: isSessionTokenForm,
  });
}
