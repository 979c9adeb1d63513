import type { Page } from "@playwright/test";
import { installFakeHost } from "./fake-host";
import { expect, test } from "./fixtures";

/** Every route of the table, as an address to open, and what it shows (a page's route, or where it leads). */
const ROUTES: { open: string; route?: string; leadsTo?: string }[] = [
  { open: "/", leadsTo: "/home" },
  { open: "/home", leadsTo: "/home" },
  { open: "/copilot?tab=interview", route: "/copilot" },
  { open: "/interview", route: "/interview" },
  { open: "/interview/start", route: "/interview/start" },
  { open: "/interview/42", route: "/interview/:slug" },
  { open: "/written-test", route: "/written-test" },
  { open: "/mock-interview", route: "/mock-interview" },
  { open: "/mock-interview/Backend%20Engineer", route: "/mock-interview/:slug" },
  { open: "/mock-interview/test", leadsTo: "/home" },
  { open: "/mock-interview-start", route: "/mock-interview-start" },
  { open: "/mock-interview-record", leadsTo: "/mock-interview" },
  { open: "/mock-interview-record/9", route: "/mock-interview-record/:slug" },
  { open: "/mock-interview-demo", leadsTo: "/home" },
  { open: "/prediction", route: "/prediction" },
  { open: "/prediction/3", route: "/prediction/:slug" },
  { open: "/resume", route: "/resume" },
  { open: "/resume/12", route: "/resume/:slug" },
  { open: "/resume/diagnose", route: "/resume/diagnose" },
  { open: "/resume/diagnosis-history", route: "/resume/diagnosis-history" },
  { open: "/resume/diagnosis-detail?resumeId=7", route: "/resume/diagnosis-detail" },
  { open: "/resume/prediction", route: "/resume/prediction" },
  { open: "/knowledge", route: "/knowledge" },
  { open: "/knowledge/create", route: "/knowledge/create" },
  { open: "/knowledge/4", route: "/knowledge/:id" },
  { open: "/hotwords", route: "/hotwords" },
  { open: "/hotwords/create", route: "/hotwords/create" },
  { open: "/hotwords/5", route: "/hotwords/:id" },
  { open: "/me", route: "/me" },
  { open: "/share", route: "/share" },
  { open: "/client-download", route: "/client-download" },
  { open: "/sync/8?token=short", route: "/sync/:recordId" },
  { open: "/language-test", leadsTo: "/home" },
  { open: "/websocket-test", leadsTo: "/home" },
  { open: "/spec", leadsTo: "/home" },
  // An address no page has, also one under a language segment, is replaced by the home page.
  { open: "/no/such/page", leadsTo: "/home" },
  { open: "/en/interview", leadsTo: "/home" },
];

const sidebar = (page: Page) => page.locator("aside[data-slot=sidebar]").first();

// One test per route, so a slow or broken route neither eats the others'
// time nor hides them.
for (const { open, route, leadsTo } of ROUTES) {
  test(`${open} opens in the shell`, async ({ page, signedIn }) => {
    const problems: string[] = [];
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(open);
    if (leadsTo) {
      await expect(page).toHaveURL(new RegExp(`${leadsTo}$`));
    } else {
      // The layout names the route whose page it shows.
      await expect(page.locator("[data-slot=app-content]")).toHaveAttribute("data-route", route!);
      if (open.startsWith("/sync/")) {
        // The sync viewer stands alone and asks nothing of the session.
        await expect(page.locator("aside[data-slot=sidebar]")).toHaveCount(0);
      } else {
        await expect(sidebar(page).locator("[data-slot=sidebar-user-name]")).toHaveText(signedIn.user_name);
        // A page may open a modal dialog over the shell at once (the mock interview's microphone check).
        await expect(page.getByRole("navigation", { name: "breadcrumb", includeHidden: true })).toBeVisible();
      }
    }
    expect(problems).toEqual([]);
  });
}

test("the sidebar marks the current page and the breadcrumbs follow the address", async ({ signedInPage: page }) => {
  await page.goto("/copilot?tab=mock");
  await expect(sidebar(page).getByRole("link", { name: "Mock Interview" })).toHaveAttribute("aria-current", "page");
  await page.goto("/interview/7?source=written-test");
  await expect(sidebar(page).getByRole("link", { name: "Assessments" })).toHaveAttribute("aria-current", "page");
  const trail = page.getByRole("navigation", { name: "breadcrumb" });
  await expect(trail.getByRole("link", { name: "Assessments" })).toHaveAttribute("href", "/written-test");
  await expect(trail.getByText("Assessment Details")).toBeVisible();
  await trail.getByRole("link", { name: "Home" }).click();
  await expect(page).toHaveURL(/\/home$/);
});

test("a modal route opens on top of the page and the back step closes it", async ({ signedInPage: page }) => {
  await page.goto("/resume");
  await sidebar(page).getByRole("button", { name: "Interview", exact: true }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toBeVisible();
  expect(await page.evaluate(() => (history.state as { usr?: { modal?: string } } | null)?.usr?.modal)).toBe("/start-interview");
  await expect(page).toHaveURL(/\/resume$/);
  await page.goBack();
  await expect(dialog).toBeHidden();
  await expect(page).toHaveURL(/\/resume$/);
  await expect(page.locator("[data-slot=app-content]")).toHaveAttribute("data-route", "/resume");
});

test("the sidebar collapses to 64 px and keeps the group state across starts", async ({ page }) => {
  await page.goto("/home");
  const aside = sidebar(page);
  await expect(aside).toHaveCSS("width", "256px");
  await aside.getByRole("button", { name: "Data Management" }).click();
  await expect(aside.getByRole("link", { name: "Resumes" })).toBeHidden();
  await page.reload();
  await expect(sidebar(page).getByRole("link", { name: "Resumes" })).toBeHidden();
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("sidebarExpandedGroups")!))).toEqual({
    interviewAssistant: true,
    dataManagement: false,
    accountServices: true,
  });
  await page.getByRole("button", { name: "Collapse sidebar" }).click();
  await expect(sidebar(page)).toHaveCSS("width", "64px");
  await expect(page.locator("[data-slot=app-main]")).toHaveCSS("margin-left", "64px");
});

test.describe("on a phone-sized browser", () => {
  test.use({ viewport: { width: 390, height: 800 } });

  test("bottom tabs on the tab pages, the mobile header with its back button elsewhere", async ({ page }) => {
    await page.goto("/home");
    const tabs = page.getByRole("navigation", { name: "Main sections" });
    await expect(tabs).toBeVisible();
    await expect(page.locator("aside[data-slot=sidebar]:visible")).toHaveCount(0);
    await tabs.getByRole("link", { name: "Me", exact: true }).click();
    await expect(page).toHaveURL(/\/me$/);
    await expect(tabs.getByRole("link", { name: "Me", exact: true })).toHaveAttribute("aria-current", "page");

    await page.goto("/resume/diagnosis-detail?resumeId=7&from=me");
    const header = page.locator("[data-slot=mobile-header]");
    await expect(header.getByRole("heading", { name: "Diagnosis Details" })).toBeVisible();
    await expect(tabs).toHaveCount(0);
    await header.getByRole("button", { name: "Back" }).click();
    await expect(page).toHaveURL(/\/resume\/diagnosis-history\?hideBottomTab=true&resumeId=7&from=me$/);

    await page.goto("/home?hideBottomTab=true");
    await expect(page.getByRole("navigation", { name: "Main sections" })).toHaveCount(0);
  });

  test("inside the desktop host neither bottom tabs nor the mobile header show; the top bar's menu opens the drawer", async ({ page }) => {
    // A host that can hide the window from screen sharing: no warning toast lies over the top bar.
    await installFakeHost(page, "linux", { set_window_content_protected: { desired: true, effective: true, supported: true, reason: null } });
    await page.goto("/resume");
    await expect(page.locator("[data-slot=top-bar]")).toBeVisible();
    await expect(page.locator("[data-slot=mobile-header]")).toHaveCount(0);
    await page.getByRole("button", { name: "Open navigation menu" }).click();
    const drawer = page.locator("[data-slot=mobile-drawer] aside[data-slot=sidebar]");
    await expect(drawer).toHaveCSS("width", "280px");
    await page.keyboard.press("Escape");
    await expect(drawer).toHaveCount(0);
    await page.getByRole("button", { name: "Open navigation menu" }).click();
    await drawer.getByRole("link", { name: "Knowledge Base" }).click();
    await expect(page).toHaveURL(/\/knowledge$/);
    await expect(drawer).toHaveCount(0);
    await page.goto("/home");
    await expect(page.getByRole("navigation", { name: "Main sections" })).toHaveCount(0);
  });
});
