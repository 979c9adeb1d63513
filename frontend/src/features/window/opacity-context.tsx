import type { ReactNode } from "react";

/**
 * Window opacity provider.
 *
 * NOT BUILT YET: for now it only renders its children, so that the provider
 * tree of startApp already has its final order. It will own
 * "app_opacity_percent_v2" and "--app-window-opacity" after start-up (the
 * inline start-up script sets the initial value).
 */
export function OpacityProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
