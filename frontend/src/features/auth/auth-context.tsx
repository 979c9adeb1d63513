/**
 * Whether the user counts as signed in, for the whole front end: a token is
 * stored and the user-info probe has not answered 401 or 403. Pages read it
 * with `useAuth`, ask for a sign-in with `requestLogin` (one application-wide
 * dialog) and sign out with `useSignOut`.
 */
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import { toast } from "sonner";
import { pageNavigation } from "@/lib/page-navigation";
import { useLocationPath } from "@/router/location-store";
import { hasHttpStatus } from "@/services/api-client";
import { postLogout, useUserInfo } from "@/services/api-endpoint-hooks";
import { clearSession, getAuthToken } from "@/services/auth-token-store";
import { clearActiveMockSession } from "@/services/mock-interview/active-session";
import { AuthSessionWatcher } from "./auth-session-watcher";
import { SignInDialog } from "./sign-in-dialog";

export interface AuthContextValue {
  isAuthenticated: boolean;
  isLoading: boolean;
  requestLogin: () => void;
}

const OUTSIDE_PROVIDER: AuthContextValue = { isAuthenticated: false, isLoading: true, requestLogin: () => {} };

const AuthContext = createContext<AuthContextValue>(OUTSIDE_PROVIDER);

export function useAuth(): AuthContextValue {
  return useContext(AuthContext);
}

/** How long a user-info answer is used without asking again. */
export const USER_INFO_STALE_MS = 60_000;

/** The sync viewer pages work with a short token, not a session. */
export function isSyncViewerPath(path: string): boolean {
  return path.startsWith("/sync/");
}

const ignoreLoading = () => {};

export function AuthProvider({ children }: { children: ReactNode }) {
  const [hasToken, setHasToken] = useState(() => getAuthToken() !== null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const path = useLocationPath();
  const syncViewer = isSyncViewerPath(path);

  const probe = useUserInfo({ query: { enabled: hasToken && !syncViewer, retry: false, staleTime: USER_INFO_STALE_MS } });

  const isAuthenticated = syncViewer ? hasToken : hasToken && !hasHttpStatus(probe.error, 401, 403);
  const isLoading = !syncViewer && hasToken && probe.isLoading;
  const requestLogin = useCallback(() => setDialogOpen(true), []);

  const value = useMemo<AuthContextValue>(() => ({ isAuthenticated, isLoading, requestLogin }), [isAuthenticated, isLoading, requestLogin]);

  return (
    <AuthContext.Provider value={value}>
      {children}
      <AuthSessionWatcher setIsAuthenticated={setHasToken} setIsLoading={ignoreLoading} />
      <SignInDialog open={dialogOpen && !isAuthenticated} onOpenChange={setDialogOpen} />
    </AuthContext.Provider>
  );
}

export const SIGN_OUT_FAILED_MESSAGE = "Sign out failed. Please try again.";
export const SIGN_OUT_TIMEOUT_MS = 10_000;

/**
 * Signs out at the service, then locally, then starts the page afresh. A
 * service that no longer knows the session (401 or 403) counts as signed
 * out: the local session is cleared as well. Any other failure shows a
 * notification and changes nothing. Data the page keeps for the user (the
 * running mock interview) goes with the session.
 */
export async function signOut(): Promise<void> {
  try {
    await postLogout(SIGN_OUT_TIMEOUT_MS).catch((failure: unknown) => {
      if (!hasHttpStatus(failure, 401, 403)) throw failure;
    });
    await clearSession();
    clearActiveMockSession();
    pageNavigation.reload();
  } catch {
    toast.error(SIGN_OUT_FAILED_MESSAGE);
  }
}

export function useSignOut(): () => Promise<void> {
  return signOut;
}
