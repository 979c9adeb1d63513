import type { ReactNode } from "react";

/**
 * The authentication state (`useAuth`).
 *
 * NOT BUILT YET: for now it only renders its children, so that the provider
 * tree of startApp already has its final order.
 */
export function AuthProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
