import { useLocationPath } from "@/router/location-store";

/** The page's current path, following the router's navigations and history steps. */
export function useCurrentPath(): string {
  return useLocationPath();
}
