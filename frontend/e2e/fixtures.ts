/**
 * Playwright fixtures of the end-to-end tests that run against the shared
 * stand-in (e2e/standin.ts). `signedIn`: a new user signed in on the stand-in
 * without the interface, whose token the page finds in its storage on the
 * first load (a later sign-out in the test stays signed out); its address
 * names the spec file. `signedInPage`: that page, for tests that need only
 * the page and not the session.
 */
import { basename } from "node:path";
import { test as base, type Page } from "@playwright/test";
import { signInPage } from "./standin";

export type SignedIn = Awaited<ReturnType<typeof signInPage>>;

let users = 0;

export const test = base.extend<{ signedIn: SignedIn; signedInPage: Page }>({
  signedIn: async ({ page }, use, testInfo) => {
    users += 1;
    await use(await signInPage(page, `${basename(testInfo.file, ".spec.ts")}-${testInfo.workerIndex}-${users}`));
  },
  signedInPage: async ({ page, signedIn }, use) => {
    void signedIn;
    await use(page);
  },
});

export { expect } from "@playwright/test";
