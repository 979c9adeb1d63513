/**
 * The page's current address as a store that components outside the router
 * (the authentication state) and the kit (page headers) can follow. The
 * router reports its navigations here; history steps arrive as popstate.
 */
import { useSyncExternalStore } from "react";

const listeners = new Set<() => void>();

export function notifyLocationChanged(): void {
  for (const listener of [...listeners]) listener();
}

function subscribe(onChange: () => void): () => void {
  listeners.add(onChange);
  window.addEventListener("popstate", onChange);
  return () => {
    listeners.delete(onChange);
    window.removeEventListener("popstate", onChange);
  };
}

export function useLocationPath(): string {
  return useSyncExternalStore(subscribe, () => window.location.pathname, () => "/");
}

export function useLocationSearch(): string {
  return useSyncExternalStore(subscribe, () => window.location.search, () => "");
}
