/**
 * Completion of a Google sign-in that returned to the page in a browser
 * (called once by startApp before the first render; see
 * features/auth/google-sign-in.ts).
 */
import { completeGoogleWebSignInWith } from "@/features/auth/google-sign-in";
import { isDesktopRuntime } from "@/native";
import { isSessionTokenForm, saveAuthToken } from "@/services/auth-token-store";

export async function completeGoogleWebSignIn(apiBaseUrl: string): Promise<string | null> {
  return completeGoogleWebSignInWith(apiBaseUrl, {
    isDesktop: isDesktopRuntime,
    saveToken: saveAuthToken,
    isSessionToken: isSessionTokenForm,
  });
}
