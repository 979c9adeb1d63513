import { createHash } from "node:crypto";
import { expect, test, type Page } from "@playwright/test";
import { hostCalls, installFakeHost, storedCredential } from "./fake-host";
import { control, standin } from "./standin";

// These tests change the stand-in's shared state (bot-check setting, queued
// replies); their project runs one test at a time, so none sees another's
// state. Each starts from a reset stand-in and needs no test before it, so
// one that fails does not stop the rest.

const sessionForm = /^bw_[A-Za-z0-9_-]{43}$/;

let counter = 0;
function newEmail(): string {
  counter += 1;
  return `e2e-${Date.now().toString(36)}-${counter}@example.com`;
}

test.beforeEach(async () => {
  await standin.reset();
  await standin.setBotCheck(true);
});

const sidebar = (page: Page) => page.locator("aside[data-slot=sidebar]").first();

async function openSignIn(page: Page) {
  await sidebar(page).getByRole("button", { name: "Sign in", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Sign in to continue" });
  await expect(dialog.getByRole("heading", { name: "Welcome to Brindlow" })).toBeVisible();
  return dialog;
}

/** Signs in through the card: e-mail, bot check, the code read from the stand-in. */
async function signInByEmail(page: Page, email: string) {
  const dialog = await openSignIn(page);
  await dialog.getByLabel("Email address").fill(email);
  await dialog.getByRole("button", { name: "Send sign-in code" }).click();
  await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
  await expect(dialog.getByRole("button", { name: /^Resend in \d+s$/ })).toBeDisabled();
  const code = await standin.codeFor(email);
  await dialog.getByLabel("Verification code").fill(code);
  await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
  // The page starts afresh, signed in.
  await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(email.split("@")[0]!);
}

async function signOutFromSidebar(page: Page) {
  await sidebar(page).getByRole("button", { name: "Sign Out" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Are you sure you want to logout?" });
  await expect(confirm.getByText("This action will log you out of your account and you will need to log in again.")).toBeVisible();
  await confirm.getByRole("button", { name: "Confirm" }).click();
  await expect(sidebar(page).getByText("Sign in to use all features.")).toBeVisible();
}

const browserToken = (page: Page) => page.evaluate(() => [localStorage.getItem("authing_token"), localStorage.getItem("tall-wick-jwt")]);

test.describe("in a browser", () => {
  test("signs in with the e-mail code behind the bot check, sees the signed-in shell and signs out", async ({ page }) => {
    const email = newEmail();
    await page.goto("/");
    await expect(page).toHaveURL(/\/home$/);
    await signInByEmail(page, email);

    const [token, copy] = await browserToken(page);
    expect(token).toMatch(sessionForm);
    expect(copy).toBe(token);
    // The code request carried the widget's proof, and no session or region header.
    const [send] = await standin.requests("/auth/email/send", "POST");
    expect(Object.keys(send!.body as object).sort()).toEqual(["email", "turnstile_token"]);
    expect(send!.headers["jwt-token"]).toBeUndefined();
    expect(send!.headers["x-client-region"]).toBeUndefined();
    // The user-info probe carries both headers.
    const info = (await standin.requests("/user/info", "GET")).at(-1)!;
    expect(info.headers["jwt-token"]).toBe(token);
    expect(info.headers["x-client-region"]).toBe("US");
    expect(info.status).toBe(200);
    // The signed-in sidebar: the user's card and its start buttons.
    await expect(sidebar(page).getByRole("button", { name: "Interview", exact: true })).toBeVisible();
    await expect(sidebar(page).getByRole("button", { name: "Assessment", exact: true })).toBeVisible();

    await signOutFromSidebar(page);
    expect(await browserToken(page)).toEqual([null, null]);
    const [logout] = await standin.requests("/auth/logout", "POST");
    expect(logout!.headers["jwt-token"]).toBe(token);
    expect(logout!.status).toBe(200);
  });

  test("with the bot check off the code request carries the e-mail alone", async ({ page }) => {
    await standin.setBotCheck(false);
    const email = newEmail();
    await page.goto("/home");
    await signInByEmail(page, email);
    const [send] = await standin.requests("/auth/email/send", "POST");
    expect(send!.body).toEqual({ email });
  });

  test("a 202 or a reply without a session-form token signs nobody in and stores nothing", async ({ page }) => {
    const email = newEmail();
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await dialog.getByLabel("Email address").fill(email);
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
    const code = await standin.codeFor(email);
    await dialog.getByLabel("Verification code").fill(code);

    for (const reply of [
      { path: "/auth/email/verify", method: "POST", status: 202, body: {} },
      { path: "/auth/email/verify", method: "POST", status: 200, body: { token: "undefined" } },
      { path: "/auth/email/verify", method: "POST", status: 502, body: "<html><body><h1>502 Bad Gateway</h1></body></html>", headers: { "Content-Type": "text/html" } },
    ]) {
      await standin.queueReply(reply);
      await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
      await expect(dialog.getByRole("alert")).toHaveText("Sign-in failed. Please try again.");
      expect(await browserToken(page)).toEqual([null, null]);
      await expect(dialog.getByRole("button", { name: "Sign in", exact: true })).toBeEnabled();
    }
    // The real reply still works afterwards.
    await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
    await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(email.split("@")[0]!);
  });

  test("a wrong code shows the service's message", async ({ page }) => {
    const email = newEmail();
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await dialog.getByLabel("Email address").fill(email);
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
    const code = await standin.codeFor(email);
    await dialog.getByLabel("Verification code").fill(code === "000000" ? "111111" : "000000");
    await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
    await expect(dialog.getByRole("alert")).toHaveText("The verification code entered is incorrect");
  });

  test("a 403 on /user/info signs the user out and removes the token", async ({ page }) => {
    const { token } = await standin.session(newEmail());
    // Queued before the token is stored: the page may look at the stored
    // token again on its own (a focus or page-show) before the reload, and
    // that first probe must meet the 403 as well.
    await standin.queueReply({ path: "/user/info", method: "GET", status: 403, body: { code: 1211, message: "Forbidden" } });
    await page.goto("/home");
    await page.evaluate((value) => {
      localStorage.setItem("authing_token", value);
      localStorage.setItem("tall-wick-jwt", value);
    }, token);
    await page.reload();
    await expect(sidebar(page).getByText("Sign in to use all features.")).toBeVisible();
    await expect.poll(() => browserToken(page)).toEqual([null, null]);
    const info = await standin.requests("/user/info", "GET");
    expect(info.map((request) => request.status)).toEqual([403]);
    expect(info[0]!.headers["jwt-token"]).toBe(token);
  });

  test("signing out of a session the service has already forgotten still signs out here", async ({ page }) => {
    const email = newEmail();
    await page.goto("/home");
    await signInByEmail(page, email);
    const [token] = await browserToken(page);
    await control("POST", "/auth/revoke", { token });
    await signOutFromSidebar(page);
    expect(await browserToken(page)).toEqual([null, null]);
    const [logout] = await standin.requests("/auth/logout", "POST");
    expect(logout!.status).toBe(401);
  });
});

test.describe("with Google in a browser", () => {
  /** Opens the card and leaves for the stand-in's consent page through "Continue with Google". */
  async function toConsentPage(page: Page) {
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await dialog.getByRole("button", { name: "Continue with Google" }).click();
    await expect(page.locator("#standin-google-email")).toBeVisible();
    expect(new URL(page.url()).pathname).toBe("/auth/google/open");
  }

  test("the consent page's Continue signs the user in with the proof key the page kept", async ({ page }) => {
    const email = newEmail();
    await toConsentPage(page);
    await page.locator("#standin-google-email").fill(email);
    await page.locator("#standin-google-continue").click();
    await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(email.split("@")[0]!);
    // The return query is taken off the address and the pending attempt is gone.
    expect(new URL(page.url()).search).not.toContain("google_transaction");
    expect(await page.evaluate(() => sessionStorage.getItem("brindlow-google-web-login"))).toBeNull();
    const [token] = await browserToken(page);
    expect(token).toMatch(sessionForm);
    const [start] = await standin.requests("/auth/google/start", "POST");
    const [exchange] = await standin.requests("/auth/google/exchange", "POST");
    expect(exchange!.status).toBe(200);
    // The verifier the page sent back hashes to the challenge it started with.
    const { verifier } = exchange!.body as { verifier: string };
    expect(createHash("sha256").update(verifier).digest("base64url")).toBe((start!.body as { challenge: string }).challenge);
  });

  test("Cancel on the consent page returns with the cancelled notice and nobody signed in", async ({ page }) => {
    await toConsentPage(page);
    await page.locator("#standin-google-cancel").click();
    await expect(page.getByText("Google sign-in was cancelled. Please try again.")).toBeVisible();
    await expect(sidebar(page).getByText("Sign in to use all features.")).toBeVisible();
    expect(await browserToken(page)).toEqual([null, null]);
  });

  test("the back button from the consent page leaves the user signed out with the cancelled notice", async ({ page }) => {
    await toConsentPage(page);
    await page.goBack();
    await expect(page.getByText("Google sign-in was cancelled. Please try again.")).toBeVisible();
    await expect(sidebar(page).getByText("Sign in to use all features.")).toBeVisible();
    expect(await browserToken(page)).toEqual([null, null]);
    // The card can start a new attempt.
    const dialog = await openSignIn(page);
    await expect(dialog.getByRole("button", { name: "Continue with Google" })).toBeEnabled();
  });

  test("consent given after the attempt's five minutes ran out shows the expired notice and exchanges nothing", async ({ page }) => {
    await page.clock.install();
    await toConsentPage(page);
    await page.clock.fastForward("05:01");
    await page.locator("#standin-google-continue").click();
    await expect(page.getByText("Sign-in expired. Please try again.")).toBeVisible();
    await expect(sidebar(page).getByText("Sign in to use all features.")).toBeVisible();
    expect(await browserToken(page)).toEqual([null, null]);
    expect(await standin.requests("/auth/google/exchange", "POST")).toHaveLength(0);
  });
});

test.describe("with the desktop host's bridge", () => {
  test("signs in through the service's verification frame; the token lives in the credential store and is restored on the next start", async ({ page }) => {
    await installFakeHost(page, "linux");
    const email = newEmail();
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await expect(dialog.locator('iframe[title="Sign-in verification"]')).toHaveAttribute("src", /^http:\/\/127\.0\.0\.1:8002\/auth\/turnstile\/frame#challenge=[A-Za-z0-9_-]{43}&channel=[A-Za-z0-9_-]{43}$/);
    await dialog.getByLabel("Email address").fill(email);
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
    const [send] = await standin.requests("/auth/email/send", "POST");
    expect(Object.keys(send!.body as object).sort()).toEqual(["email", "turnstile_transaction", "turnstile_verifier"]);
    expect(send!.status).toBe(200);

    await dialog.getByLabel("Verification code").fill(await standin.codeFor(email));
    await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
    await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(email.split("@")[0]!);

    const token = await storedCredential(page);
    expect(token).toMatch(sessionForm);
    // Inside the desktop host the page's storage never holds the token.
    expect(await browserToken(page)).toEqual([null, null]);
    expect((await hostCalls(page)).map((call) => call.command)).toContain("read_auth_token");

    // A new start reads the credential store before the first render.
    await page.reload();
    await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(email.split("@")[0]!);
    expect((await hostCalls(page))[0]).toEqual({ command: "read_auth_token" });

    await signOutFromSidebar(page);
    expect(await storedCredential(page)).toBeNull();
  });

  test("an interactive check grows the frame until the person answers it", async ({ page }) => {
    await installFakeHost(page, "linux");
    await standin.turnstile("frame", ["interactive"]);
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await dialog.getByLabel("Email address").fill(newEmail());
    const submit = dialog.getByRole("button", { name: "Complete verification below" });
    await expect(submit).toBeDisabled();
    const frame = dialog.locator('iframe[title="Sign-in verification"]');
    await expect(frame).toHaveCSS("height", "80px");
    await page.frameLocator('iframe[title="Sign-in verification"]').getByRole("button", { name: "Verify you are human" }).click();
    await expect(dialog.getByRole("button", { name: "Send sign-in code" })).toBeEnabled();
    await expect(frame).toHaveCSS("height", "0px");
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
  });

  test("a frame that reports an error shows Verification failed, and Retry loads a fresh one", async ({ page }) => {
    await installFakeHost(page, "linux");
    await standin.turnstile("frame", ["error"]);
    await page.goto("/home");
    const dialog = await openSignIn(page);
    await expect(dialog.getByText("Verification failed.")).toBeVisible();
    await expect(dialog.getByRole("button", { name: "Send sign-in code" })).toBeDisabled();
    await dialog.getByRole("button", { name: "Retry" }).click();
    await expect(dialog.getByText("Verification failed.")).toBeHidden();
    await dialog.getByLabel("Email address").fill(newEmail());
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    await expect(dialog.getByText("Code sent. Check your email.")).toBeVisible();
  });
});
