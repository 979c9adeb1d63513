import { expect, test, type Locator, type Page } from "@playwright/test";
import { grabbedHotKeys, hostCalls, installFakeHost, pressHotKey } from "./fake-host";

/**
 * The settings dialog in Chromium with the desktop host's bridge played by
 * the fake host: every setting is stored, comes back after a reload and
 * takes effect, at a wide and a narrow window size; the shortcut section
 * takes combinations from the keyboard, shows duplicates and combinations
 * another program holds, resets, and refuses what would strand the window
 * while its icons are hidden; the global shortcuts act on the window.
 */

const sizes = [
  { name: "wide", width: 1280, height: 860 },
  { name: "narrow", width: 480, height: 860 },
] as const;

async function openSettings(page: Page, name = "Settings", menuName = "Open navigation menu"): Promise<Locator> {
  // The narrow layout reaches the sidebar's footer through the menu's drawer.
  const menu = page.getByRole("button", { name: menuName });
  const inline = page.locator("aside[data-slot=sidebar] [data-slot=sidebar-footer]").first();
  // The shell shows one of the two once it has rendered; asked before that,
  // a wide page would look narrow and wait for a menu it never shows.
  await expect.poll(async () => (await inline.isVisible()) || (await menu.isVisible()), { message: "the sidebar or its menu button shows" }).toBe(true);
  if (!(await inline.isVisible())) await menu.click();
  await page.locator("[data-slot=sidebar-footer]:visible").getByRole("button", { name }).click();
  const dialog = page.getByRole("dialog", { name });
  await expect(dialog).toBeVisible();
  return dialog;
}

const stored = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
const lastCall = async (page: Page, command: string) => (await hostCalls(page)).filter((call) => call.command === command).at(-1);
const entry = (dialog: Locator, action: string) => dialog.locator(`[data-slot=shortcut-entry][data-action=${action}]`);
const capture = (dialog: Locator, action: string) => entry(dialog, action).locator("[data-slot=shortcut-capture]");

/** Presses a combination in an entry's capture field. */
async function captureCombination(page: Page, dialog: Locator, action: string, keys: string): Promise<void> {
  await capture(dialog, action).focus();
  await page.keyboard.press(keys);
}

test("the appearance is a radio group: the arrow keys move to the other theme and choose it", async ({ page }) => {
  await installFakeHost(page, "linux");
  await page.goto("/");
  const settings = await openSettings(page);
  const theme = (name: string) => settings.getByRole("radiogroup", { name: "Appearance" }).getByRole("radio", { name });
  // A key held as a hand holds it: the group moves the focus a moment after
  // the key goes down, and chooses what the focus reaches while it is down.
  const press = async (key: string, reaches: string) => {
    await page.keyboard.down(key);
    await expect(theme(reaches)).toBeFocused();
    await page.keyboard.up(key);
  };
  await theme("Light").click();
  await expect(page.locator("html")).not.toHaveClass(/\bdark\b/);
  await press("ArrowRight", "Dark");
  await expect(theme("Dark")).toHaveAttribute("aria-checked", "true");
  await expect(page.locator("html")).toHaveClass(/\bdark\b/);
  // At the end the arrow goes round to the first.
  await press("ArrowDown", "Light");
  await expect(theme("Light")).toHaveAttribute("aria-checked", "true");
  await expect(page.locator("html")).not.toHaveClass(/\bdark\b/);
  expect(await stored(page, "app_theme")).toBe("light");
});

for (const size of sizes) {
  test(`at the ${size.name} size every setting is stored, restored after a reload and applied`, async ({ page }) => {
    await page.setViewportSize({ width: size.width, height: size.height });
    await installFakeHost(page, "linux");
    await page.goto("/");
    let settings = await openSettings(page);

    await settings.getByRole("radio", { name: "Dark" }).click();
    await expect(page.locator("html")).toHaveClass(/\bdark\b/);

    const fontSize = settings.locator("[data-slot=settings-font-size]");
    await fontSize.getByRole("slider").focus();
    await page.keyboard.press("End");
    await expect(fontSize).toContainText("20px");

    const transparency = settings.locator("[data-slot=settings-transparency]");
    await transparency.getByRole("slider").focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await expect(transparency).toContainText("80%");
    expect(await page.evaluate(() => getComputedStyle(document.body).opacity)).toBe("0.8");

    await settings.getByRole("switch", { name: "Always on top" }).click();
    await expect(settings.getByRole("switch", { name: "Always on top" })).toHaveAttribute("aria-checked", "true");
    await settings.getByRole("switch", { name: "Hide taskbar icon" }).click();
    await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "true");

    const speed = settings.locator("[data-slot=settings-tts-speed]");
    await speed.getByRole("slider").focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await expect(speed).toContainText("0.8x");
    const interval = settings.locator("[data-slot=settings-screenshot-interval]");
    await interval.getByRole("slider").focus();
    await page.keyboard.press("End");
    await expect(interval).toContainText("60s");

    await captureCombination(page, settings, "screenshot", "Control+Alt+S");
    await expect(capture(settings, "screenshot")).toHaveValue("Control+Alt+S");

    expect({
      theme: await stored(page, "app_theme"),
      font: await stored(page, "copilotContentFontSizePx"),
      opacity: await stored(page, "app_opacity_percent_v2"),
      icons: await stored(page, "skipTaskbarEnabled"),
      speed: await stored(page, "ttsSpeed"),
      interval: await stored(page, "autoScreenshotIntervalSeconds"),
      screenshot: JSON.parse((await stored(page, "shortcutConfig"))!).screenshot,
    }).toEqual({ theme: "dark", font: "20", opacity: "80", icons: "true", speed: "0.8", interval: "60", screenshot: "Control+Alt+S" });

    // A restart: the window shows its icons again until the page asks, which
    // it does once the hot key that brings the window back is registered.
    await page.reload();
    await expect(page.locator("html")).toHaveClass(/\bdark\b/);
    expect(await page.evaluate(() => getComputedStyle(document.body).opacity)).toBe("0.8");
    await expect.poll(() => lastCall(page, "set_window_skip_taskbar")).toEqual({ command: "set_window_skip_taskbar", args: { enabled: true } });
    expect(await lastCall(page, "set_tray_visible")).toEqual({ command: "set_tray_visible", args: { visible: false } });
    settings = await openSettings(page);
    await expect(settings.locator("[data-slot=settings-font-size]")).toContainText("20px");
    await expect(settings.locator("[data-slot=settings-transparency]")).toContainText("80%");
    await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "true");
    await expect(settings.locator("[data-slot=settings-tts-speed]")).toContainText("0.8x");
    await expect(settings.locator("[data-slot=settings-screenshot-interval]")).toContainText("60s");
    await expect(capture(settings, "screenshot")).toHaveValue("Control+Alt+S");

    // The language, last: the dialog answers in Chinese, also after a reload.
    await settings.getByRole("button", { name: /中文/ }).click();
    await expect(page.getByRole("dialog", { name: "设置" })).toBeVisible();
    await page.reload();
    await openSettings(page, "设置", "打开导航菜单");
    expect(await stored(page, "brindlow_ui_language")).toBe("zh");
  });
}

test.describe("the shortcut section", () => {
  test("takes combinations from the keyboard, registers them, and shows duplicates, invalid combinations and reset", async ({ page }) => {
    await installFakeHost(page, "linux");
    await page.goto("/");
    const settings = await openSettings(page);
    await expect(entry(settings, "alwaysOnTop").locator("[data-slot=shortcut-status]")).toHaveText("Active");
    await expect(entry(settings, "screenshot").locator("[data-slot=shortcut-status]")).toHaveText("Works on the session page");
    await expect(entry(settings, "clickThrough")).toContainText("Global");
    expect((await grabbedHotKeys(page)).sort()).toEqual(
      ["Control+Alt+1", "Control+Alt+2", "Control+3", "Control+4", "Control+5", "Control+6", "Control+7", "Control+8", "Control+Alt+W", "Control+Alt+H"].sort(),
    );

    // A modifier alone is no combination; the next full one replaces the old.
    await capture(settings, "moveUp").focus();
    await page.keyboard.down("Control");
    await page.keyboard.up("Control");
    await expect(capture(settings, "moveUp")).toHaveValue("Control+3");
    await page.keyboard.press("Control+Alt+ArrowUp");
    await expect(capture(settings, "moveUp")).toHaveValue("Control+Alt+ArrowUp");
    const saved = JSON.parse((await stored(page, "shortcutConfig"))!);
    expect(saved).toMatchObject({ moveUp: "Control+Alt+ArrowUp", __version: 2 });
    await expect.poll(async () => (await grabbedHotKeys(page)).includes("Control+Alt+ArrowUp")).toBe(true);
    expect(await grabbedHotKeys(page)).not.toContain("Control+3");
    expect(await pressHotKey(page, "Control+Alt+ArrowUp")).toBe(true);
    await expect.poll(() => lastCall(page, "move_window_by")).toEqual({ command: "move_window_by", args: { dx: 0, dy: -30 } });

    // Tab leaves the field without changing it.
    await capture(settings, "moveDown").focus();
    await page.keyboard.press("Tab");
    await expect(capture(settings, "moveDown")).toHaveValue("Control+4");
    await expect(capture(settings, "moveDown")).not.toBeFocused();

    // The same combination on two actions marks both.
    await captureCombination(page, settings, "moveDown", "Control+Alt+1");
    for (const action of ["moveDown", "alwaysOnTop"]) {
      await expect(entry(settings, action).locator("[data-slot=shortcut-status]")).toHaveText("Another action uses this combination");
      await expect(capture(settings, action)).toHaveAttribute("aria-invalid", "true");
    }
    // A key without a modifier is not a valid combination.
    await captureCombination(page, settings, "moveLeft", "J");
    await expect(entry(settings, "moveLeft").locator("[data-slot=shortcut-status]")).toHaveText("Not a valid combination");

    await settings.locator("[data-slot=shortcuts-reset]").click();
    await expect(capture(settings, "moveUp")).toHaveValue("Control+3");
    await expect(capture(settings, "moveDown")).toHaveValue("Control+4");
    await expect(entry(settings, "moveLeft").locator("[data-slot=shortcut-status]")).toHaveText("Active");
    await expect.poll(async () => (await grabbedHotKeys(page)).includes("Control+3")).toBe(true);
  });

  test("shows a combination another program holds as unavailable", async ({ page }) => {
    await installFakeHost(page, "linux", {}, { takenShortcuts: ["Control+Alt+2"] });
    await page.goto("/");
    const settings = await openSettings(page);
    await expect(entry(settings, "clickThrough").locator("[data-slot=shortcut-status]")).toHaveText("Unavailable: the combination is taken by another program");
    await expect(capture(settings, "clickThrough")).toHaveAttribute("aria-invalid", "true");
    await expect(entry(settings, "alwaysOnTop").locator("[data-slot=shortcut-status]")).toHaveText("Active");
  });

  test("while the icons are hidden refuses to change or reset the hot key that brings the window back", async ({ page }) => {
    await installFakeHost(page, "linux");
    await page.goto("/");
    const settings = await openSettings(page);
    await settings.getByRole("switch", { name: "Hide taskbar icon" }).click();
    await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "true");
    const refusal = page.getByText("Show the icons again before changing the shortcut that brings the window back.");

    await captureCombination(page, settings, "toggleMainWindow", "Control+Alt+M");
    await expect(refusal.first()).toBeVisible();
    await expect(capture(settings, "toggleMainWindow")).toHaveValue("Control+Alt+W");
    // Nor may another action take its combination.
    await captureCombination(page, settings, "moveUp", "Control+Alt+W");
    await expect(capture(settings, "moveUp")).toHaveValue("Control+3");
    await settings.locator("[data-slot=shortcuts-reset]").click();
    expect(await stored(page, "shortcutConfig")).not.toContain("Control+Alt+M");
    // Other actions may still change.
    await captureCombination(page, settings, "moveRight", "Control+Alt+ArrowRight");
    await expect(capture(settings, "moveRight")).toHaveValue("Control+Alt+ArrowRight");

    // With the icons back, the recovery combination changes and the hint follows it.
    await settings.getByRole("switch", { name: "Hide taskbar icon" }).click();
    await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "false");
    await captureCombination(page, settings, "toggleMainWindow", "Control+Alt+M");
    await expect(capture(settings, "toggleMainWindow")).toHaveValue("Control+Alt+M");
    await expect(settings.locator("[data-slot=settings-hide-taskbar]")).toContainText("Press Control+Alt+M to show or hide the window again.");
    await expect.poll(() => lastCall(page, "configure_main_window_shortcut")).toEqual({ command: "configure_main_window_shortcut", args: { shortcut: "Control+Alt+M" } });
  });
});

test("the global shortcuts act on the window: on top, click-through, move, opacity and the icons", async ({ page }) => {
  await installFakeHost(page, "linux");
  await page.goto("/");
  await expect.poll(async () => (await grabbedHotKeys(page)).length).toBe(10);
  const calls = async (command: string) => (await hostCalls(page)).filter((call) => call.command === command);

  expect(await pressHotKey(page, "Control+Alt+1")).toBe(true);
  await expect.poll(() => lastCall(page, "set_window_always_on_top")).toEqual({ command: "set_window_always_on_top", args: { enabled: true } });

  // Two presses at once change click-through once; the top bar shows it.
  await page.evaluate(() => {
    const keys = (window as unknown as { __fakeHotKeys: { press(t: string): boolean } }).__fakeHotKeys;
    keys.press("Control+Alt+2");
    keys.press("Control+Alt+2");
  });
  await expect(page.locator("[data-slot=click-through-chip]")).toHaveText("Click-through on");
  expect(await calls("set_window_ignore_cursor_events")).toEqual([{ command: "set_window_ignore_cursor_events", args: { enabled: true } }]);
  // Hiding the icons right after a click-through toggle is ignored: the page's clock must pass that pause first.
  const clickThroughAt = await page.evaluate(() => performance.now());

  for (const [keys, args] of [
    ["Control+4", { dx: 0, dy: 30 }],
    ["Control+5", { dx: -30, dy: 0 }],
    ["Control+6", { dx: 30, dy: 0 }],
  ] as const) {
    expect(await pressHotKey(page, keys)).toBe(true);
    await expect.poll(() => lastCall(page, "move_window_by")).toEqual({ command: "move_window_by", args });
  }

  expect(await pressHotKey(page, "Control+8")).toBe(true);
  await expect.poll(() => stored(page, "app_opacity_percent_v2")).toBe("90");
  expect(await page.evaluate(() => getComputedStyle(document.body).opacity)).toBe("0.9");

  await expect.poll(() => page.evaluate((since) => performance.now() > since + 300, clickThroughAt)).toBe(true);
  expect(await pressHotKey(page, "Control+Alt+H")).toBe(true);
  await expect.poll(() => lastCall(page, "set_window_skip_taskbar")).toEqual({ command: "set_window_skip_taskbar", args: { enabled: true } });
  expect(await stored(page, "skipTaskbarEnabled")).toBe("true");
  const settings = await openSettings(page);
  await expect(settings.getByRole("switch", { name: "Hide taskbar icon" })).toHaveAttribute("aria-checked", "true");
});
