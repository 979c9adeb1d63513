/**
 * The update dialog (checks the native updater three seconds after start).
 *
 * NOT BUILT YET: renders nothing for now; it already has its place beside
 * the router and the toaster in the provider tree of startApp.
 */
export function AppUpdater() {
  return null;
}
