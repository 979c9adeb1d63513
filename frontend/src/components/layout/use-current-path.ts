import { useSyncExternalStore } from "react";

function subscribe(onChange: () => void): () => void {
  window.addEventListener("popstate", onChange);
  return () => window.removeEventListener("popstate", onChange);
}

/**
 * The page's current path. There is no router yet, so this follows the
 * address bar (history navigation); the router's location takes its place
 * once the application has one.
 */
export function useCurrentPath(): string {
  return useSyncExternalStore(subscribe, () => window.location.pathname, () => "/");
}
