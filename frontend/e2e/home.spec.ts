import { expect, test } from "./fixtures";
import { standin } from "./standin";

test.describe("the home page on a wide screen", () => {
  test.use({ viewport: { width: 1280, height: 900 } });

  test("greets the user and starts each kind of session", async ({ page, signedIn: session }) => {
    await page.goto("/");
    await expect(page).toHaveURL(/\/home$/);
    const home = page.locator("[data-slot=home-page]");
    await expect(home.getByRole("heading", { level: 1 })).toHaveText(`Welcome back, ${session.user_name}`);
    const motivation = home.locator("[data-slot=home-motivation]");
    await expect(motivation).not.toBeEmpty();
    const first = await motivation.textContent();

    await home.getByRole("button", { name: /Interview assistant/ }).click();
    await expect(page.getByRole("dialog", { name: "Start Interview" })).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await home.getByRole("button", { name: /Assessment assistant/ }).click();
    await expect(page.getByRole("dialog", { name: "Start Written Test" })).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog")).toHaveCount(0);

    const quick = home.locator("[data-slot=home-quick-access]");
    await expect(quick.getByRole("link")).toHaveCount(4);
    await expect(quick.getByRole("link", { name: "Download the desktop client" })).toHaveAttribute("href", "/client-download");
    await expect(home.getByRole("link", { name: "User manual" })).toHaveAttribute("rel", "noopener noreferrer");

    // The next visit in this browser session shows another line.
    await page.reload();
    await expect(motivation).not.toBeEmpty();
    expect(await motivation.textContent()).not.toBe(first);

    await home.locator("[data-slot=home-card]", { hasText: "Mock interview" }).click();
    await expect(page).toHaveURL(/\/mock-interview$/);
  });

  test("an unknown address shows the not-found page, which leads home", async ({ signedInPage: page }) => {
    await page.goto("/zh/no/such/page");
    await expect(page.getByText("Page not found")).toBeVisible();
    await expect(page).toHaveURL(/\/zh\/no\/such\/page$/);
    await page.getByRole("link", { name: "Go to the home page" }).click();
    await expect(page).toHaveURL(/\/home$/);
  });
});

test.describe("on a phone", () => {
  test.use({ viewport: { width: 390, height: 844 } });

  test("a guest signs in from the bottom tabs and starts an interview", async ({ page }) => {
    await page.goto("/home");
    const tabs = page.getByRole("navigation", { name: "Main sections" });
    await tabs.getByRole("link", { name: "Assistant" }).click();
    await expect(page).toHaveURL(/\/copilot$/);
    await expect(page.locator("[data-slot=copilot-mode-card]")).toHaveCount(2);
    await page.getByRole("button", { name: "Start interview" }).click();

    const dialog = page.getByRole("dialog", { name: "Sign in to continue" });
    const email = `home-phone-${Date.now().toString(36)}@example.com`;
    await dialog.getByLabel("Email address").fill(email);
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    // The code exists once the card counts down to the next send.
    await expect(dialog.getByRole("button", { name: /^Resend in \d+s$/ })).toBeDisabled();
    await dialog.getByLabel("Verification code").fill(await standin.codeFor(email));
    await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
    await expect(dialog).toBeHidden();

    // Signed in after the reload: the same page, now starting for real.
    await expect(page).toHaveURL(/\/copilot$/);
    await page.getByRole("button", { name: "Start interview" }).click();
    await expect(page).toHaveURL(/\/interview\/start\?hideBottomTab=true$/);
  });
});

test.describe("the Me page", () => {
  test.use({ viewport: { width: 390, height: 844 } });

  test("a guest's invitation leads to the share page after signing in; sign-out ends the session", async ({ page }) => {
    await page.goto("/me");
    await page.getByRole("button", { name: "Invite friends" }).click();
    const dialog = page.getByRole("dialog", { name: "Sign in to continue" });
    const email = `me-guest-${Date.now().toString(36)}@example.com`;
    await dialog.getByLabel("Email address").fill(email);
    await dialog.getByRole("button", { name: "Send sign-in code" }).click();
    // The code exists once the card counts down to the next send.
    await expect(dialog.getByRole("button", { name: /^Resend in \d+s$/ })).toBeDisabled();
    await dialog.getByLabel("Verification code").fill(await standin.codeFor(email));
    await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
    await expect(page).toHaveURL(/\/share\?from=me$/);

    await page.goto("/me");
    await expect(page.locator("[data-slot=me-name]")).not.toHaveText("--");
    await expect(page.getByRole("list", { name: "My records" }).getByRole("link", { name: /Interview records/ })).toHaveAttribute("href", "/interview?from=me");
    await page.getByRole("button", { name: "Sign Out" }).click();
    await expect(page.locator("[data-slot=me-page]").getByRole("button", { name: "Sign in" })).toBeVisible();
  });
});
