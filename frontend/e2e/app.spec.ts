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

/** Opens the settings dialog from the sidebar's footer. */
async function openSettings(page: Page, name = "Settings") {
  await page.locator("[data-slot=sidebar-footer]").getByRole("button", { name }).click();
  const dialog = page.getByRole("dialog", { name });
  await expect(dialog).toBeVisible();
  return dialog;
}

test.describe("in a browser", () => {
  test("the page starts on the home page with the stored defaults", async ({ page }) => {
    const problems = watchPage(page);
    await page.goto("/");
    await expect(page).toHaveTitle("Brindlow");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    await expect(html(page)).toHaveClass(/(^|\s)light(\s|$)/);
    await expect(html(page)).toHaveAttribute("lang", "en");
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("en");
    // A browser has no desktop window: no opacity variable, no title-bar class.
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--app-window-opacity"))).toBe("");
    await expect(html(page)).not.toHaveClass(/desktop-windows-titlebar/);
    expect(problems).toEqual([]);
  });

  test("neither the start nor the session page loads the speech vendor's library, which waits for an Azure session", async ({ page }) => {
    const scripts: string[] = [];
    page.on("request", (request) => {
      if (request.resourceType() === "script") scripts.push(new URL(request.url()).pathname);
    });
    await page.goto("/");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    await page.goto("/interview/1");
    await page.waitForLoadState("networkidle");
    // The session page's own chunk came, and with it no more than the way to load the library later.
    expect(scripts.some((path) => /\/assets\/_slug_-[\w-]+\.js$/.test(path))).toBe(true);
    expect(scripts.filter((path) => path.includes("azure-speech-transport"))).toEqual([]);
  });

  test("the start loads the texts of its language only, and no schema library; a switch brings the other language's texts", async ({ page }) => {
    const scripts: string[] = [];
    page.on("request", (request) => {
      if (request.resourceType() === "script") scripts.push(new URL(request.url()).pathname);
    });
    const chunks = (name: string) => scripts.filter((path) => new RegExp(`^/assets/${name}-[\\w-]+\\.js$`).test(path));
    await page.goto("/");
    await expect(page.locator("[data-slot=home-page]")).toContainText("Welcome to Brindlow");
    expect(chunks("en")).toHaveLength(1);
    expect(chunks("zh")).toEqual([]);
    // The reply schemas (and their library, in the chunk of lib/schema) load with the pages and calls that use them.
    expect(chunks("schema")).toEqual([]);

    const settings = await openSettings(page);
    await settings.getByRole("button", { name: /中文/ }).click();
    await expect(page.getByRole("dialog", { name: "设置" })).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(page.locator("[data-slot=home-page]")).toContainText("欢迎使用 Brindlow");
    expect(chunks("zh")).toHaveLength(1);
  });

  test("switches the interface language in the settings and keeps the choice", async ({ page }) => {
    await page.goto("/");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    let settings = await openSettings(page);
    await settings.getByRole("button", { name: /中文/ }).click();
    await expect(page.getByRole("dialog", { name: "设置" })).toBeVisible();
    await expect(html(page)).toHaveAttribute("lang", "zh-CN");
    await expect(page.getByRole("dialog").getByRole("button", { name: /中文/ })).toHaveAttribute("aria-pressed", "true");
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("zh");

    await page.reload();
    settings = await openSettings(page, "设置");
    await expect(settings.getByText("外观", { exact: true })).toBeVisible();
    await settings.getByRole("button", { name: /English/ }).click();
    await expect(page.getByRole("dialog", { name: "Settings" })).toBeVisible();
    await expect(html(page)).toHaveAttribute("lang", "en");
  });

  test("switches the theme in the settings, and the inline start-up script applies it before the main script", async ({ page }) => {
    const problems = watchPage(page);
    await page.goto("/");
    const settings = await openSettings(page);
    // A browser offers no window rows.
    await expect(settings.locator("[data-slot=settings-transparency]")).toHaveCount(0);
    await settings.getByRole("radio", { name: "Dark" }).click();
    await expect(html(page)).toHaveClass(/(^|\s)dark(\s|$)/);
    await expect(html(page)).not.toHaveClass(/(^|\s)light(\s|$)/);
    await expect(settings.getByRole("radio", { name: "Dark" })).toHaveAttribute("aria-checked", "true");
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme)).toBe("dark");
    expect(await page.evaluate(() => localStorage.getItem("app_theme"))).toBe("dark");

    // Without the main script only the inline script (allowed by its CSP hash) can set the class.
    await page.route("**/assets/*.js", (route) => route.abort());
    await page.reload();
    await expect(html(page)).toHaveClass(/(^|\s)dark(\s|$)/);
    await expect(page.locator("#root")).toBeEmpty();
    expect(problems.filter((p) => p.includes("CSP"))).toEqual([]);
  });

  test("the answer text size set in the settings is stored and announced", async ({ page }) => {
    await page.goto("/");
    const settings = await openSettings(page);
    const row = settings.locator("[data-slot=settings-font-size]");
    await expect(row).toContainText("14px (default)");
    await page.evaluate(() => {
      (window as unknown as { sizes: unknown[] }).sizes = [];
      window.addEventListener("copilot-content-font-size-changed", (e) => (window as unknown as { sizes: unknown[] }).sizes.push((e as CustomEvent).detail));
    });
    await row.getByRole("slider").focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await expect(row).toContainText("16px");
    expect(await page.evaluate(() => localStorage.getItem("copilotContentFontSizePx"))).toBe("16");
    expect(await page.evaluate(() => (window as unknown as { sizes: unknown[] }).sizes)).toEqual([{ fontSizePx: 15 }, { fontSizePx: 16 }]);
  });

  test("a Chinese browser starts in Chinese", async ({ browser }) => {
    const context = await browser.newContext({ locale: "zh-TW" });
    const page = await context.newPage();
    await page.goto("/");
    await expect(html(page)).toHaveAttribute("lang", "zh-CN");
    await expect(page.locator("[data-slot=sidebar-footer]").getByRole("button", { name: "设置" })).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("brindlow_ui_language"))).toBe("zh");
    await context.close();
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
    // The update check the layout makes a few seconds after start, and the
    // global shortcuts it registers, have their own tests.
    const shortcutCommands = ["configure_main_window_shortcut", "is_main_window_shortcut_ready"];
    const distinctCalls = async () =>
      [
        ...new Set(
          (await hostCalls(page))
            .filter((call) => !call.command.startsWith("updater.") && !call.command.startsWith("global_shortcut.") && !shortcutCommands.includes(call.command))
            .map((call) => JSON.stringify({ command: call.command, args: call.args })),
        ),
      ].sort();
    await expect
      .poll(distinctCalls)
      .toEqual(
        [
          { command: "read_auth_token" },
          { command: "app.version" },
          { command: "get_window_is_always_on_top" },
          { command: "set_window_content_protected", args: { enabled: true } },
          { command: "window.is_maximized" },
          { command: "window.set_theme", args: { theme: "light" } },
          // 70 %: the page tells the host that it draws translucent content.
          { command: "window.set_translucent", args: { translucent: true } },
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
    await (await openSettings(page)).getByRole("radio", { name: "Dark" }).click();
    await expect
      .poll(async () => (await hostCalls(page)).filter((call) => !call.command.startsWith("updater.")).at(-1))
      .toEqual({ command: "window.set_theme", args: { theme: "dark" } });
  });

  test("the settings' window rows change the window through the host and are kept", async ({ page }) => {
    await installFakeHost(page, "linux");
    await page.goto("/");
    const settings = await openSettings(page);
    await expect(settings.locator("[data-slot=settings-version]")).toHaveText("Current version v1.2.9");
    const lastCall = async (command: string) => (await hostCalls(page)).filter((call) => call.command === command).at(-1);

    // Transparency: the window is drawn with the new opacity, and 10 % is drawn as 20 %.
    const transparency = settings.locator("[data-slot=settings-transparency]");
    await expect(transparency).toContainText("100% · Opaque");
    await transparency.getByRole("slider").focus();
    await page.keyboard.press("Home");
    await expect(transparency).toContainText("10% · Nearly transparent");
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--app-window-opacity"))).toBe("0.2");
    expect(await page.evaluate(() => localStorage.getItem("app_opacity_percent_v2"))).toBe("10");
    expect(await page.evaluate(() => getComputedStyle(document.body).opacity)).toBe("0.2");
    expect(await lastCall("window.set_translucent")).toEqual({ command: "window.set_translucent", args: { translucent: true } });

    // Always on top: enabled once the host answered, then set through the host.
    const onTop = settings.getByRole("switch", { name: "Always on top" });
    await expect(onTop).toBeEnabled();
    await onTop.click();
    await expect(onTop).toHaveAttribute("aria-checked", "true");
    expect(await lastCall("set_window_always_on_top")).toEqual({ command: "set_window_always_on_top", args: { enabled: true } });

    // Hiding the icons asks whether the recovery hot key is there, then hides both icons and keeps the wish.
    const hide = settings.getByRole("switch", { name: "Hide taskbar icon" });
    await expect(settings.locator("[data-slot=settings-hide-taskbar]")).toContainText("Press Control+Alt+W to show or hide the window again.");
    await hide.click();
    await expect(hide).toHaveAttribute("aria-checked", "true");
    expect(await lastCall("set_window_skip_taskbar")).toEqual({ command: "set_window_skip_taskbar", args: { enabled: true } });
    expect(await lastCall("set_tray_visible")).toEqual({ command: "set_tray_visible", args: { visible: false } });
    expect(await page.evaluate(() => localStorage.getItem("skipTaskbarEnabled"))).toBe("true");

    // Speaking speed and screenshot interval are stored as they change.
    await settings.locator("[data-slot=settings-tts-speed]").getByRole("slider").focus();
    await page.keyboard.press("End");
    await expect(settings.locator("[data-slot=settings-tts-speed]")).toContainText("2.0x");
    expect(await page.evaluate(() => localStorage.getItem("ttsSpeed"))).toBe("2");
    await settings.locator("[data-slot=settings-screenshot-interval]").getByRole("slider").focus();
    await page.keyboard.press("Home");
    await expect(settings.locator("[data-slot=settings-screenshot-interval]")).toContainText("10s");
    expect(await page.evaluate(() => localStorage.getItem("autoScreenshotIntervalSeconds"))).toBe("10");

    // After a restart the switches show what was kept, and the opacity applies before the page.
    await page.reload();
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--app-window-opacity"))).toBe("0.2");
    const again = await openSettings(page);
    await expect(again.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "true");
    await expect(again.locator("[data-slot=settings-tts-speed]")).toContainText("2.0x");
  });

  test("without a compositing manager the settings say that the window cannot be translucent, and it stays opaque", async ({ page }) => {
    await installFakeHost(page, "linux", { "window.set_translucent": false });
    await page.addInitScript(() => localStorage.setItem("app_opacity_percent_v2", "50"));
    await page.goto("/");
    const settings = await openSettings(page);
    const transparency = settings.locator("[data-slot=settings-transparency]");
    await expect(transparency.locator("[data-slot=settings-transparency-unavailable]")).toHaveText(
      "This desktop cannot show what is behind the window (no compositing manager is running), so the window stays opaque.",
    );
    await expect(transparency.getByRole("slider")).toHaveAttribute("data-disabled", "");
    // The stored wish stays for a desktop that can show it; the page is drawn opaque.
    await expect(transparency).toContainText("50%");
    expect(await page.evaluate(() => localStorage.getItem("app_opacity_percent_v2"))).toBe("50");
    await expect.poll(() => page.evaluate(() => getComputedStyle(document.body).opacity)).toBe("1");
  });

  test("hiding the icons is refused while the hot key that brings the window back is missing", async ({ page }) => {
    await installFakeHost(page, "linux", { is_main_window_shortcut_ready: false });
    await page.goto("/");
    const settings = await openSettings(page);
    await settings.getByRole("switch", { name: "Hide taskbar icon" }).click();
    await expect(page.getByText("The shortcut that brings the window back is not available, so the icons stay visible.")).toBeVisible();
    await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "false");
    expect((await hostCalls(page)).some((call) => call.command === "set_window_skip_taskbar")).toBe(false);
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
