/**
 * The page a signed-out user asked for before the sign-in dialog. Signing in
 * reloads the whole front end, so the page is kept in session storage and
 * opened once the reloaded page finds the user signed in.
 */
export const pendingDestinationKey = "brindlow.pending-destination";

function storage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

/** Only paths of this front end are kept: never another origin. */
function isLocalPath(path: string): boolean {
  return path.startsWith("/") && !path.startsWith("//") && !path.includes("\\");
}

export function rememberDestination(path: string): void {
  if (!isLocalPath(path)) return;
  try {
    storage()?.setItem(pendingDestinationKey, path);
  } catch {
    // Without storage the user opens the page again after signing in.
  }
}

export function forgetDestination(): void {
  try {
    storage()?.removeItem(pendingDestinationKey);
  } catch {
    // Nothing was kept.
  }
}

/** The kept page (removed as it is read), or null. */
export function takeDestination(): string | null {
  let path: string | null = null;
  try {
    path = storage()?.getItem(pendingDestinationKey) ?? null;
  } catch {
    return null;
  }
  forgetDestination();
  return path !== null && isLocalPath(path) ? path : null;
}
