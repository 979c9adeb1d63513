// Signing in by e-mail in the real program, then quitting and starting it
// again: the session comes back from the system's credential store.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { clearStoredSessions } from "./session-setup.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

// The default build talks to the stand-in at this address.
let standin: LaunchedStandin;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin.close();
});

const control = <T>(method: string, path: string, body?: unknown) => standin.control<T>(method, path, body);

const userName = (desktop: DesktopSession) =>
  desktop.execute<string | null>(
    "const e = document.querySelector('aside[data-slot=sidebar] [data-slot=sidebar-user-name]'); return e ? e.textContent : null;",
  );

const byLabel = (label: string) => `//input[@id=//label[normalize-space()='${label}']/@for]`;

test("a user signs in by e-mail and stays signed in after a restart", async () => {
  await control("PUT", "/auth/settings", { turnstile: false });
  const email = `desktop-${Date.now().toString(36)}@example.com`;
  // Start signed out: no session left by an earlier test.
  clearStoredSessions();
  let desktop = await startDesktop();
  const home = desktop.home;
  try {
    const signIn = await waitFor("the sign-in button", () =>
      desktop.find("//aside[@data-slot='sidebar']//button[normalize-space()='Sign in']"),
    );
    await desktop.click(signIn);
    await desktop.type(await waitFor("the e-mail field", () => desktop.find(byLabel("Email address"))), email);
    await desktop.click(await desktop.find("//button[normalize-space()='Send sign-in code']"));
    const { code } = await waitFor("the code", () =>
      control<{ code: string }>("GET", `/auth/code?email=${encodeURIComponent(email)}`).catch(() => undefined),
    );
    await desktop.type(await waitFor("the code field", () => desktop.find(byLabel("Verification code"))), code);
    await desktop.click(await desktop.find("//div[@role='dialog']//button[normalize-space()='Sign in']"));
    await waitFor("the signed-in sidebar", async () => (await userName(desktop)) === email.split("@")[0]);
    // On the desktop the token lives in the credential store, not in the page.
    assert.deepEqual(
      await desktop.execute("return [localStorage.getItem('authing_token'), localStorage.getItem('tall-wick-jwt')]"),
      [null, null],
    );
  } finally {
    await desktop.close();
  }

  desktop = await startDesktop({ home });
  try {
    await waitFor("the restored session", async () => (await userName(desktop)) === email.split("@")[0], 30000);
  } finally {
    await desktop.close();
  }
});
