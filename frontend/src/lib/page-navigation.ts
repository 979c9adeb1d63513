/**
 * Whole-page loads and reloads (the sign-in, the sign-out and the error page
 * start the front end afresh). One place, so tests can watch them.
 */
export const pageNavigation = {
  reload(): void {
    window.location.reload();
  },
  load(path: string): void {
    window.location.assign(path);
  },
};
