// The window's transparency as the user sees it: the real program under Xvfb
// and openbox with another program's window of one colour behind it. Under a
// compositing manager (xcompmgr, started and stopped by the test) the screen
// over the page mixes both colours at 50 % and shows the page's own colour at
// 100 %; where none runs the settings say that the window cannot be
// translucent and the page stays opaque. Every colour is read from the X
// server's screen.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";
import { geometry, isIconic, programWindow, x } from "./x11-window.ts";
import { halfway, hexOf, near, rgbOf, screenPixel, showBackdrop, startCompositor, type Rgb } from "./screen.ts";

const settingsButton = "//*[@data-slot='sidebar-footer']//button[@aria-label='Settings']";
const transparencyRow = "//*[@data-slot='settings-transparency']";
const keys = { end: "\uE010", left: "\uE012" };

async function openSettings(desktop: DesktopSession): Promise<void> {
  await desktop.click(await desktop.find(settingsButton));
  await waitFor("the transparency row", () => desktop.execute<boolean>("return !!document.querySelector('[data-slot=settings-transparency] [role=slider]')"));
}

async function closeSettings(desktop: DesktopSession): Promise<void> {
  await desktop.click(await desktop.find("//*[@data-slot='settings-dialog']//button[normalize-space(.)='Close']"));
  await waitFor("the settings to close", async () => !(await desktop.execute<boolean>("return !!document.querySelector('[data-slot=settings-dialog]')")));
}

/** What the transparency row shows: its value text, whether it says translucency is unavailable, whether the slider takes input. */
const transparencyState = (desktop: DesktopSession) =>
  desktop.execute<{ text: string; unavailable: boolean; disabled: boolean }>(
    "const row = document.querySelector('[data-slot=settings-transparency]'); const thumb = row.querySelector('[role=slider]');" +
      " return { text: row.textContent, unavailable: !!row.querySelector('[data-slot=settings-transparency-unavailable]'), disabled: thumb.hasAttribute('data-disabled') };",
  );

/** Sets the slider to a percentage with the keyboard, as a user does: End (100 %), then one step of 10 % down per press. */
async function setOpacity(desktop: DesktopSession, percent: number): Promise<void> {
  const thumb = await desktop.find(`${transparencyRow}//*[@role='slider']`);
  await desktop.type(thumb, keys.end + keys.left.repeat((100 - percent) / 10));
  await waitFor(`the slider at ${percent} %`, async () => (await transparencyState(desktop)).text.includes(`${percent}%`));
}

test("at 50 % the desktop behind the window shows through under a compositing manager, at 100 % the page is its own, and without one the page stays opaque", async () => {
  const behind: Rgb = rgbOf("c03020");
  const backdrop = await showBackdrop(hexOf(behind), { x: 0, y: 0, width: 1920, height: 1080 });
  let desktop: DesktopSession | undefined;
  let compositor: Awaited<ReturnType<typeof startCompositor>> | undefined;
  try {
    desktop = await startDesktop();
    const session = desktop;
    const id = await waitFor("the program's window", async () => programWindow());
    await waitFor("the window to be shown", async () => !isIconic(id) && geometry(id).width > 0);
    // An alpha visual: the X server keeps the page's alpha for a compositing manager.
    assert.match(x("xwininfo", "-id", id), /Depth: 32/);
    await waitFor("the home page", () => session.execute<boolean>("return !!document.querySelector('[data-slot=home-page]')"));

    // A point of the page's plain background, right of the welcome text.
    const spot = () => {
      const g = geometry(id);
      return [g.x + g.width - 120, g.y + 140] as const;
    };
    const shown = () => screenPixel(...spot());
    /** Waits until the screen at the spot holds one colour for two readings, and gives it. */
    const settled = (what: string, wanted: (rgb: Rgb) => boolean) =>
      waitFor(what, async () => {
        const first = shown();
        const second = shown();
        return near(first, second, 0) && wanted(second) ? second : undefined;
      }).catch((error: unknown) => {
        throw new Error(`${String(error)}; the screen shows #${hexOf(shown())} there, the window behind is #${hexOf(behind)}`);
      });

    // No compositing manager: the settings say that the window cannot be
    // translucent, and the slider waits.
    await openSettings(session);
    await waitFor("the note that translucency is unavailable", async () => (await transparencyState(session)).unavailable);
    const alone = await transparencyState(session);
    assert.ok(alone.text.includes("This desktop cannot show what is behind the window"), alone.text);
    assert.equal(alone.disabled, true);
    await closeSettings(session);
    const own = await settled("the page's own colour", () => true);
    assert.ok(!near(own, behind, 60), `the page at 100 % shows #${hexOf(own)}, close to the window behind`);

    // A compositing manager starts: the page learns it, and at 50 % both
    // colours mix on the screen.
    compositor = await startCompositor();
    await openSettings(session);
    await waitFor("the slider to take input", async () => {
      const state = await transparencyState(session);
      return !state.unavailable && !state.disabled;
    });
    await setOpacity(session, 50);
    await closeSettings(session);
    const mixed = halfway(own, behind);
    await settled(`the screen to mix #${hexOf(own)} and #${hexOf(behind)}`, (rgb) => near(rgb, mixed, 6));

    // At 100 % the page is its own colour again.
    await openSettings(session);
    await setOpacity(session, 100);
    await closeSettings(session);
    await settled("the page's own colour at 100 %", (rgb) => near(rgb, own, 3));

    // Translucent again, then the compositing manager stops: the page turns
    // opaque (a translucent page would show darkened, its alpha ignored) and
    // the settings say so again.
    await openSettings(session);
    await setOpacity(session, 50);
    await closeSettings(session);
    await settled("the screen to mix again", (rgb) => near(rgb, mixed, 6));
    await compositor.stop();
    compositor = undefined;
    await settled("the page's own colour without a compositing manager", (rgb) => near(rgb, own, 3));
    await openSettings(session);
    await waitFor("the note that translucency is unavailable again", async () => (await transparencyState(session)).unavailable);
    assert.ok((await transparencyState(session)).text.includes("50%"), "the wish is kept for a desktop that can show it");
  } finally {
    await compositor?.stop();
    await desktop?.close();
    await backdrop.close();
  }
});
