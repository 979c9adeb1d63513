import { expect, test, type Page } from "@playwright/test";
import { hostCalls, installFakeHost } from "./fake-host";

/** Collects console errors, failed responses and CSP violations of the page. */
function watchPage(page: Page) {
  const problems: string[] = [];
  page.on("console", (message) => {
    // Failed responses are reported below, with their address.
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) problems.push(`console: ${message.text()}`);
  });
  page.on("response", (response) => {
    // The browser asks for a site icon on its own; the product has none at that address.
    if (response.status() >= 400 && !response.url().endsWith("/favicon.ico")) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  void page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) => console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`));
  });
  return problems;
}

const html = (page: Page) => page.locator("html");

test.describe("in a browser", () => {
  test("the page starts and renders the interface kit", async ({ page }) => {
    const problems = watchPage(page);
    await page.goto("/");
    await expect(page).toHaveTitle("Brindlow");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    await expect(page.getByTestId("kit-card").getByRole("button", { name: "Details" })).toBeVisible();
    await expect(page.getByRole("slider")).toHaveCount(1);
    await expect(page.getByRole("progressbar")).toBeVisible();
    await expect(html(page)).toHaveClass(/(^|\s)light(\s|$)/);
    await expect(html(page)).toHaveAttribute("lang", "en");
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("en");
    // A browser has no desktop window: no opacity variable, no title-bar class.
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--app-window-opacity"))).toBe("");
    await expect(html(page)).not.toHaveClass(/desktop-windows-titlebar/);
    expect(problems).toEqual([]);
  });

  test("switches the interface language and keeps the choice", async ({ page }) => {
    await page.goto("/");
    const languages = page.getByTestId("language-card");
    await languages.getByRole("button", { name: /中文/ }).click();
    await expect(page.getByRole("heading", { name: "首页" })).toBeVisible();
    await expect(page.getByTestId("theme-card").getByText("外观", { exact: true })).toBeVisible();
    await expect(html(page)).toHaveAttribute("lang", "zh-CN");
    await expect(languages.getByRole("button", { name: /中文/ })).toHaveAttribute("aria-pressed", "true");
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("zh");

    await page.reload();
    await expect(page.getByRole("heading", { name: "首页" })).toBeVisible();
    await page.getByTestId("language-card").getByRole("button", { name: /English/ }).click();
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    await expect(html(page)).toHaveAttribute("lang", "en");
  });

  test("switches the theme, and the inline start-up script applies it before the main script", async ({ page }) => {
    const problems = watchPage(page);
    await page.goto("/");
    await page.getByRole("button", { name: "Dark" }).click();
    await expect(html(page)).toHaveClass(/(^|\s)dark(\s|$)/);
    await expect(html(page)).not.toHaveClass(/(^|\s)light(\s|$)/);
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme)).toBe("dark");
    expect(await page.evaluate(() => localStorage.getItem("app_theme"))).toBe("dark");

    // Without the main script only the inline script (allowed by its CSP hash) can set the class.
    await page.route("**/assets/*.js", (route) => route.abort());
    await page.reload();
    await expect(html(page)).toHaveClass(/(^|\s)dark(\s|$)/);
    await expect(page.locator("#root")).toBeEmpty();
    expect(problems.filter((p) => p.includes("CSP"))).toEqual([]);
  });

  test("a Chinese browser starts in Chinese", async ({ browser }) => {
    const context = await browser.newContext({ locale: "zh-TW" });
    const page = await context.newPage();
    await page.goto("/");
    await expect(page.getByRole("heading", { name: "首页" })).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("zh");
    await context.close();
  });
});

test.describe("dialog layout", () => {
  async function openDetails(page: Page) {
    await page.goto("/");
    await page.getByTestId("kit-card").getByRole("button", { name: "Details" }).click();
    const dialog = page.getByRole("dialog");
    await expect(dialog).toBeVisible();
    // Wait until the opening animation has finished.
    await expect.poll(() => dialog.evaluate((el) => el.getAnimations().length)).toBe(0);
    return dialog;
  }

  test("on a 400 px wide window the dialog is a bottom sheet within the visible height", async ({ page }) => {
    await page.setViewportSize({ width: 400, height: 700 });
    const dialog = await openDetails(page);
    const box = (await dialog.boundingBox())!;
    expect(box.x).toBe(0);
    expect(box.width).toBe(400);
    expect(box.y + box.height).toBeCloseTo(700, 0);
    expect(box.height).toBeLessThanOrEqual(700 - 12);
    const radius = await dialog.evaluate((el) => getComputedStyle(el).borderTopLeftRadius);
    expect(radius).toBe("28px");
    for (const name of ["Cancel", "Save", "Close"]) {
      const button = (await dialog.getByRole("button", { name, exact: true }).boundingBox())!;
      expect(button.height, name).toBe(44);
    }
    // The footer stacks its buttons in reverse order: the last one on top.
    const cancel = (await dialog.getByRole("button", { name: "Cancel" }).boundingBox())!;
    const save = (await dialog.getByRole("button", { name: "Save" }).boundingBox())!;
    expect(save.y).toBeLessThan(cancel.y);
  });

  test("on a wide window the dialog is a centred card with compact buttons", async ({ page }) => {
    await page.setViewportSize({ width: 1280, height: 900 });
    const dialog = await openDetails(page);
    const box = (await dialog.boundingBox())!;
    expect(box.width).toBeLessThanOrEqual(512);
    expect(box.x + box.width / 2).toBeCloseTo(640, 0);
    expect(box.y + box.height / 2).toBeCloseTo(450, 0);
    const cancel = (await dialog.getByRole("button", { name: "Cancel" }).boundingBox())!;
    const save = (await dialog.getByRole("button", { name: "Save" }).boundingBox())!;
    expect(cancel.height).toBe(36);
    expect(save.y).toBe(cancel.y);
    expect(save.x).toBeGreaterThan(cancel.x);
  });
});

test.describe("with the desktop host's bridge", () => {
  test("applies the stored window opacity, marks the title bar and sets the native window theme", async ({ page }) => {
    await installFakeHost(page, "linux");
    await page.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("app_opacity", "75");
      }
    });
    await page.goto("/");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    const root = await page.evaluate(() => ({
      opacity: document.documentElement.style.getPropertyValue("--app-window-opacity"),
      titlebar: getComputedStyle(document.documentElement).getPropertyValue("--app-titlebar-height").trim(),
      stored: localStorage.getItem("app_opacity_percent_v2"),
      legacy: localStorage.getItem("app_opacity"),
    }));
    expect({ ...root, titlebar: undefined }).toEqual({ opacity: "0.7", titlebar: undefined, stored: "70", legacy: null });
    await expect(html(page)).toHaveClass(/desktop-windows-titlebar/);
    // The top bar holds the caption buttons, so no strip is reserved above the page.
    await expect(html(page)).toHaveClass(/desktop-windows-titlebar-integrated/);
    await expect
      .poll(() => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--app-titlebar-height").trim()))
      .toBe("0px");

    // The session restore reads the credential store before the first render.
    // Each distinct call once (the title bar may read the maximised state more than once).
    // The update check the layout makes a few seconds after start has its own tests.
    const distinctCalls = async () =>
      [
        ...new Set(
          (await hostCalls(page))
            .filter((call) => !call.command.startsWith("updater."))
            .map((call) => JSON.stringify({ command: call.command, args: call.args })),
        ),
      ].sort();
    await expect
      .poll(distinctCalls)
      .toEqual(
        [
          { command: "read_auth_token" },
          { command: "set_window_content_protected", args: { enabled: true } },
          { command: "window.is_maximized" },
          { command: "window.set_theme", args: { theme: "light" } },
        ]
          .map((call) => JSON.stringify(call))
          .sort(),
      );
    expect((await hostCalls(page))[0]).toEqual({ command: "read_auth_token" });
    // The host's answer shows in the top bar, and the sidebar ends at the
    // bottom of the window, footer included.
    await expect(page.locator("[data-slot=content-protection-chip]")).toHaveText("Screen-share hiding unsupported");
    const bounds = await page.evaluate(() => {
      const aside = document.querySelector("aside[data-slot=sidebar]")!.getBoundingClientRect();
      const footer = document.querySelector("[data-slot=sidebar-footer]")!.getBoundingClientRect();
      return { top: aside.top, bottom: aside.bottom, footerBottom: footer.bottom, height: window.innerHeight };
    });
    expect(bounds).toEqual({ top: 0, bottom: bounds.height, footerBottom: bounds.height, height: bounds.height });
    await page.getByRole("button", { name: "Dark" }).click();
    await expect
      .poll(async () => (await hostCalls(page)).filter((call) => !call.command.startsWith("updater.")).at(-1))
      .toEqual({ command: "window.set_theme", args: { theme: "dark" } });
  });

  test("a page at a remote address is sent back to the local origin and never renders", async ({ page }) => {
    await installFakeHost(page, "linux");
    const warnings: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "warning") warnings.push(message.text());
    });
    const port = new URL(test.info().project.use.baseURL!).port;
    // The page leaves at once for a scheme Chromium cannot load, so do not wait for "load".
    await page.goto(`http://remote.brindlow.test:${port}/`, { waitUntil: "commit" });
    await expect.poll(() => warnings.some((w) => w.includes("http://remote.brindlow.test"))).toBe(true);
    await expect(page.locator("#root")).toBeEmpty();
    expect(await page.evaluate(() => localStorage.getItem("tall_wick_channel"))).toBeNull();
  });

  test("the same remote address in a browser renders normally", async ({ page }) => {
    const port = new URL(test.info().project.use.baseURL!).port;
    await page.goto(`http://remote.brindlow.test:${port}/?bd_vid=click-7`);
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("tall_wick_channel"))).toBe("click-7");
  });
});
