import type { Locator, Page } from "@playwright/test";
import { installFakeHost } from "./fake-host";
import { expect, test } from "./fixtures";
import { signInThroughDialog, standin, standinUrl } from "./standin";

const wide = { width: 1280, height: 900 };
const phone = { width: 390, height: 844 };

/** Chooses the position "UX Designer" in the start form's position picker, found by search. */
async function pickPosition(page: Page, form: Locator | Page) {
  await form.getByLabel("Position").click();
  const menu = page.getByRole("dialog", { name: "Select Job Category" });
  await menu.getByRole("searchbox", { name: "Search positions..." }).fill("ux desi");
  await menu.getByRole("button", { name: "UX Designer" }).click();
  await expect(menu).toBeHidden();
}

/** The create requests this user's session sent, oldest first (the stand-in is shared by the tests). */
async function createdBy(token: string) {
  return (await standin.requests("/copilot/create", "POST")).filter((r) => r.headers["jwt-token"] === token).map((r) => r.body);
}

test.describe("the home page on a wide screen", () => {
  test.use({ viewport: wide });

  test("a guest at the root address signs in on the home page and stays there, greeted by name", async ({ page }) => {
    await page.goto("/");
    await expect(page).toHaveURL(/\/home$/);
    const home = page.locator("[data-slot=home-page]");
    await expect(home.getByRole("heading", { level: 1 })).toHaveText("Welcome to Brindlow");
    // Starting a session needs an account: the card asks for a sign-in first.
    await home.getByRole("button", { name: /Interview assistant/ }).click();
    const email = await signInThroughDialog(page, "home-wide");
    await expect(page).toHaveURL(/\/home$/);
    await expect(home.getByRole("heading", { level: 1 })).toHaveText(`Welcome back, ${email.split("@")[0]}`);
  });

  test("greets the user and starts each kind of session", async ({ page, signedIn: session }) => {
    await page.goto("/");
    await expect(page).toHaveURL(/\/home$/);
    const home = page.locator("[data-slot=home-page]");
    await expect(home.getByRole("heading", { level: 1 })).toHaveText(`Welcome back, ${session.user_name}`);
    const motivation = home.locator("[data-slot=home-motivation]");
    await expect(motivation).not.toBeEmpty();
    const first = await motivation.textContent();

    const quick = home.locator("[data-slot=home-quick-access]");
    await expect(quick.getByRole("link")).toHaveCount(4);
    await expect(quick.getByRole("link", { name: "Download the desktop client" })).toHaveAttribute("href", "/client-download");
    await expect(home.getByRole("link", { name: "User manual" })).toHaveAttribute("href", `${standinUrl}/help/`);
    await expect(home.getByRole("link", { name: "User manual" })).toHaveAttribute("rel", "noopener noreferrer");
    await expect(home.getByRole("link", { name: "Contact support" })).toHaveAttribute("href", "mailto:support@brindlow.app");

    // The next visit in this browser session shows another line.
    await page.reload();
    await expect(motivation).not.toBeEmpty();
    expect(await motivation.textContent()).not.toBe(first);

    // An interview: the start dialog creates the record and opens its session page.
    await home.getByRole("button", { name: /Interview assistant/ }).click();
    const interview = page.getByRole("dialog", { name: "Start Interview" });
    await interview.getByLabel("Company").fill("Home Interview Co");
    await pickPosition(page, interview);
    await interview.getByRole("button", { name: "Create interview" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+$/);

    // A written test: its own dialog, and its session page as a written test.
    await page.goto("/home");
    await home.getByRole("button", { name: /Assessment assistant/ }).click();
    const written = page.getByRole("dialog", { name: "Start Written Test" });
    await written.getByLabel("Company").fill("Home Test Co");
    await pickPosition(page, written);
    await written.getByRole("button", { name: "Create written test" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+\?source=written-test$/);

    expect(await createdBy(session.token)).toEqual([
      expect.objectContaining({ company: "Home Interview Co", position: "Design > Product & Visual Design > UX Designer", interview_type: 1 }),
      expect.objectContaining({ company: "Home Test Co", position: "Design > Product & Visual Design > UX Designer", interview_type: 2 }),
    ]);

    // A mock interview starts on its own page.
    await page.goto("/home");
    await home.locator("[data-slot=home-card]", { hasText: "Mock interview" }).click();
    await expect(page).toHaveURL(/\/mock-interview$/);
  });

  test("an unknown address, also one under a language segment, is replaced by the home page", async ({ signedInPage: page }) => {
    for (const address of ["/no/such/page", "/zh/no/such/page", "/en"]) {
      await page.goto("/me");
      await expect(page.locator("[data-slot=app-content]")).toHaveAttribute("data-route", "/me");
      await page.goto(address);
      await expect(page).toHaveURL(/\/home$/);
      await expect(page.locator("[data-slot=app-content]")).toHaveAttribute("data-route", "/home");
      // Replaced, not pushed: going back leaves the unknown address out.
      await page.goBack();
      await expect(page).toHaveURL(/\/me$/);
    }
  });

  test("the assistant landing shows the interview list for a tab it does not know", async ({ signedInPage: page }) => {
    await page.goto("/copilot?tab=nonsense");
    await expect(page.locator("[data-slot=record-list]")).toHaveAttribute("data-mode", "interview");
    await expect(page.getByRole("tab", { name: "Interview" })).toHaveAttribute("aria-selected", "true");
    await page.getByRole("tab", { name: "Mock" }).click();
    await expect(page).toHaveURL(/\/copilot\?tab=mock$/);
    await expect(page.locator("[data-slot=record-list]")).toHaveCount(0);
    await expect(page.locator("[data-slot=copilot-mode-card]")).toHaveCount(1);
  });

  test("the assistant landing's tabs follow the arrow keys, Home and End, and the address follows the tab", async ({ signedInPage: page }) => {
    await page.goto("/copilot?tab=interview");
    const tab = (name: string) => page.getByRole("tab", { name });
    await tab("Interview").focus();
    const steps: [string, string, string][] = [
      ["ArrowRight", "Assessment", "written"],
      ["End", "Mock", "mock"],
      ["ArrowRight", "Interview", "interview"],
      ["ArrowLeft", "Mock", "mock"],
      ["Home", "Interview", "interview"],
    ];
    for (const [key, name, query] of steps) {
      await page.keyboard.press(key);
      await expect(tab(name)).toBeFocused();
      await expect(tab(name)).toHaveAttribute("aria-selected", "true");
      await expect(page).toHaveURL(new RegExp(`/copilot\\?tab=${query}$`));
    }
    await expect(page.getByRole("tabpanel").locator("[data-slot=record-list]")).toHaveAttribute("data-mode", "interview");
  });
});

test.describe("on a phone", () => {
  test.use({ viewport: phone });

  test("a guest signs in from the bottom tabs and starts an interview", async ({ page }) => {
    await page.goto("/home");
    // The phone's home page reads the shorter card texts.
    await expect(page.locator("[data-slot=home-card]").first()).toContainText("Live answers during interviews.");
    const tabs = page.getByRole("navigation", { name: "Main sections" });
    await tabs.getByRole("link", { name: "Assistant" }).click();
    await expect(page).toHaveURL(/\/copilot$/);
    await expect(page.locator("[data-slot=copilot-mode-card]")).toHaveCount(2);
    await page.getByRole("button", { name: "Start interview" }).click();
    await signInThroughDialog(page, "home-phone");

    // Signed in after the reload: the same page, now starting for real.
    await expect(page).toHaveURL(/\/copilot$/);
    await page.getByRole("button", { name: "Start interview" }).click();
    await expect(page).toHaveURL(/\/interview\/start\?hideBottomTab=true$/);
    await page.getByLabel("Company").fill("Phone Co");
    await pickPosition(page, page);
    await page.getByRole("button", { name: "Start Interview" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+$/);
  });

  test("the landing's download button copies the website's download address", async ({ page, context }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.goto("/copilot");
    // The download buttons need no account.
    await page.getByRole("button", { name: "Copy desktop client link" }).click();
    await expect(page.getByText("Download link copied. Open it on your computer to get the desktop client.")).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${standinUrl}/download/`);
  });

  test("when the clipboard refuses, the address shows in a dialog to copy from", async ({ page }) => {
    await page.addInitScript(() => {
      const w = window as unknown as { clipboardRefuses: boolean; copied: string | null };
      w.clipboardRefuses = true;
      w.copied = null;
      const writeText = (text: string) => {
        if (w.clipboardRefuses) return Promise.reject(new Error("denied"));
        w.copied = text;
        return Promise.resolve();
      };
      Object.defineProperty(navigator, "clipboard", { value: { writeText } });
      document.execCommand = () => false;
    });
    await page.goto("/copilot?tab=written");
    await page.getByRole("button", { name: "Copy desktop client link" }).click();
    await expect(page.getByText("Could not copy the link. Copy it from the dialog.")).toBeVisible();
    const dialog = page.getByRole("dialog", { name: "Get the desktop client" });
    const row = dialog.locator("[data-slot=download-link-row]");
    await expect(row).toHaveCount(1);
    await expect(row).toContainText("Download page");
    await expect(row).toContainText(`${standinUrl}/download/`);

    // The browser lets the dialog's own button copy.
    await page.evaluate(() => ((window as unknown as { clipboardRefuses: boolean }).clipboardRefuses = false));
    await row.getByRole("button", { name: "Copy" }).click();
    await expect(page.getByText("Download page link copied")).toBeVisible();
    expect(await page.evaluate(() => (window as unknown as { copied: string | null }).copied)).toBe(`${standinUrl}/download/`);
  });

  test("inside the desktop host the home page keeps its full texts and offers no client download", async ({ page }) => {
    await installFakeHost(page, "linux");
    await page.goto("/home");
    await expect(page.locator("[data-slot=home-card]").first()).toContainText("Hears the interviewer and suggests answers live");
    const quick = page.locator("[data-slot=home-quick-access]");
    await expect(quick.getByRole("link")).toHaveCount(3);
    await expect(quick.getByRole("link", { name: "Download the desktop client" })).toHaveCount(0);
  });
});

test.describe("the Me page", () => {
  test.use({ viewport: phone });

  test("a guest's invitation leads to the share page after signing in; sign-out ends the session", async ({ page }) => {
    await page.goto("/me");
    await page.getByRole("button", { name: "Invite friends" }).click();
    await signInThroughDialog(page, "me-guest");
    await expect(page).toHaveURL(/\/share\?from=me$/);

    await page.goto("/me");
    await expect(page.locator("[data-slot=me-name]")).not.toHaveText("--");
    await expect(page.getByRole("list", { name: "My records" }).getByRole("link", { name: /Interview records/ })).toHaveAttribute("href", "/interview?from=me");
    await page.getByRole("button", { name: "Sign Out" }).click();
    await expect(page.locator("[data-slot=me-page]").getByRole("button", { name: "Sign in" })).toBeVisible();
  });
});
