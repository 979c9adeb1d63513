/**
 * Playwright fixtures of the end-to-end tests that run against the shared
 * stand-in (e2e/standin.ts). `signedIn`: a new user signed in on the stand-in
 * without the interface, whose token the page finds in its storage on the
 * first load (a later sign-out in the test stays signed out).
 */
import { test as base } from "@playwright/test";
import { signInPage } from "./standin";

export type SignedIn = Awaited<ReturnType<typeof signInPage>>;

let users = 0;

export const test = base.extend<{ signedIn: SignedIn }>({
  signedIn: async ({ page }, use, testInfo) => {
    users += 1;
    await use(await signInPage(page, `e2e-${testInfo.workerIndex}-${users}`));
  },
});

export { expect } from "@playwright/test";
