import { useEffect } from "react";
import { authJwtKey, authSessionChangedEvent, authTokenKey, getAuthToken } from "@/services/auth-token-store";

export interface AuthSessionWatcherProps {
  setIsAuthenticated: (hasToken: boolean) => void;
  setIsLoading: (loading: boolean) => void;
}

/**
 * Keeps the provider's idea of "a token exists" in step with the token
 * store: on every session change, page show, window focus, storage change of
 * the token keys (another tab) and when the page becomes visible again.
 * Renders nothing.
 */
export function AuthSessionWatcher({ setIsAuthenticated, setIsLoading }: AuthSessionWatcherProps) {
  useEffect(() => {
    const sync = () => {
      setIsAuthenticated(getAuthToken() !== null);
      setIsLoading(false);
    };
    const onStorage = (event: StorageEvent) => {
      if (event.key === authTokenKey || event.key === authJwtKey) sync();
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") sync();
    };
    window.addEventListener(authSessionChangedEvent, sync);
    window.addEventListener("pageshow", sync);
    window.addEventListener("focus", sync);
    window.addEventListener("storage", onStorage);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener(authSessionChangedEvent, sync);
      window.removeEventListener("pageshow", sync);
      window.removeEventListener("focus", sync);
      window.removeEventListener("storage", onStorage);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [setIsAuthenticated, setIsLoading]);
  return null;
}
