/**
 * An idle page costs nothing: once a route has loaded and nothing loads or
 * records, a minute of page time (Playwright's fake clock) runs no animation
 * frame, leaves no endless animation running and changes nothing in the DOM.
 * Spinners, skeletons and pulsing placeholders animate only while their
 * request runs; timers that re-render without a change would show up here as
 * frames or DOM changes.
 */
import type { Page } from "@playwright/test";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { expect, test } from "./fixtures";
import { countFrames, endWatch, expectIdle, finishShortAnimations, settle, startWatch, trackRequests, type IdleReport } from "./idle-watch";
import { standin } from "./standin";

const requestsOf = new WeakMap<Page, () => number>();

/** Page time is the test's (Playwright's fake clock); frames are counted once a watch starts. */
async function instrument(page: Page): Promise<void> {
  requestsOf.set(page, trackRequests(page));
  await page.clock.install();
  await countFrames(page);
}

/**
 * Lets the page settle, then runs a minute of page time and reports what
 * moved. With `route`, the layout must show that route first: the page's
 * own module loads in real time, and an address the page replaces (an
 * unknown one becomes /home) may still be on its way to its page when the
 * requests seen so far have ended.
 */
async function idleMinute(page: Page, route?: string): Promise<IdleReport> {
  await page.waitForLoadState("networkidle");
  // Timers of the start (the update check after 3 s, toasts, retries) run out first.
  await page.clock.runFor(10_000);
  if (route) await expect(page.locator("[data-slot=app-content]")).toHaveAttribute("data-route", route);
  await settle(page, requestsOf.get(page)!);
  await finishShortAnimations(page);
  await startWatch(page);
  await page.clock.runFor(60_000);
  return endWatch(page);
}

const signedInRoutes = [
  "/home",
  "/copilot",
  "/interview",
  "/written-test",
  "/mock-interview",
  "/mock-interview-start",
  "/prediction",
  "/resume",
  "/resume/diagnose",
  "/resume/diagnosis-history",
  "/resume/diagnosis-detail",
  "/resume/prediction",
  "/knowledge",
  "/knowledge/create",
  "/hotwords",
  "/hotwords/create",
  "/me",
  "/share",
  "/client-download",
  "/no/such/page",
];

/** The route the layout shows for an address: its own, except an unknown address, which becomes /home. */
const shownRoute = (address: string) => (address === "/no/such/page" ? "/home" : address);

test.describe("an idle page schedules nothing", () => {
  test.setTimeout(scaled(120_000));

  for (const route of signedInRoutes) {
    test(`signed in, ${route}`, async ({ signedInPage: page }) => {
      await instrument(page);
      await page.goto(route);
      expectIdle(await idleMinute(page, shownRoute(route)));
    });
  }

  test("a guest's home page", async ({ page }) => {
    await instrument(page);
    await page.goto("/home");
    await expect(page.locator("[data-slot=home-page]")).toBeVisible();
    expectIdle(await idleMinute(page));
  });

  test("the session page of a record before its start", async ({ page, signedIn: session }) => {
    const [recordId] = (await standin.seedRecords(session.token, 1, { prefix: "Idle", statuses: [3] })).ids;
    await instrument(page);
    await page.goto(`/interview/${recordId}`);
    await expect(page.locator("[data-slot=interview-session][data-status='3']")).toBeVisible();
    expectIdle(await idleMinute(page));
  });

  test("a knowledge group", async ({ page, signedIn: session }) => {
    const [groupId] = (await standin.seedKnowledgeGroups(session.token, 1, "Idle")).ids;
    await instrument(page);
    await page.goto(`/knowledge/${groupId}`);
    expectIdle(await idleMinute(page));
  });

  test("a hot-word list", async ({ page, signedIn: session }) => {
    const [listId] = (await standin.seedHotwordLibraries(session.token, 1, "Idle", [{ word: "hash map" }])).ids;
    await instrument(page);
    await page.goto(`/hotwords/${listId}`);
    expectIdle(await idleMinute(page));
  });
});
