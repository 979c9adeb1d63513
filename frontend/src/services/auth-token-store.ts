/**
 * Where the session token lives (native store in the desktop host, local
 * storage in a browser).
 *
 * NOT BUILT YET: `restoreSecureSession` does nothing for now; startApp
 * already awaits it before the first render.
 */
export async function restoreSecureSession(): Promise<void> {}
