/**
 * Completion of a Google sign-in that returned to the page in a browser.
 *
 * NOT BUILT YET: `completeGoogleWebSignIn` does nothing for now and reports
 * no error (null); startApp already awaits it before the first render and
 * shows a returned error text as a toast.
 */
export async function completeGoogleWebSignIn(_apiBaseUrl: string): Promise<string | null> {
  return null;
}
