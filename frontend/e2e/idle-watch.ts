/**
 * Watching an idle page: animation frames it asks for, DOM changes and
 * endless animations while a watch runs. The frame counter is installed
 * before the page's scripts; a watch starts once the page has settled.
 */
import { expect, type Page, type Request } from "@playwright/test";
import { scaled } from "../../tests/support/timeout-scale.ts";

export interface IdleReport {
  frames: number;
  /** DOM changes outside the elements the watch was told to allow. */
  changes: string[];
  endless: string[];
}

/** Counts the animation frames asked for while a watch runs; call before the page loads. */
export async function countFrames(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const idle = { measuring: false, frames: 0 };
    Object.defineProperty(window, "__idle", { value: idle });
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      if (idle.measuring) idle.frames += 1;
      return request(callback);
    };
  });
}

/**
 * Follows the page's requests from now on; the result tells how many are
 * still on their way. Call before the page loads.
 */
export function trackRequests(page: Page): () => number {
  const pending = new Set<Request>();
  page.on("request", (request) => pending.add(request));
  page.on("requestfinished", (request) => pending.delete(request));
  page.on("requestfailed", (request) => pending.delete(request));
  return () => pending.size;
}

/**
 * Waits, in real time, until the page has loaded what it asked for: no
 * request on its way and no endless animation (a spinner or a skeleton
 * shows while its request runs). Playwright's "networkidle" is reached only
 * once per page, so it says nothing about requests that timers of the page
 * started later, and on a busy machine such a request can still be running
 * when a watch starts. A page whose skeleton never ends fails here.
 */
export async function settle(page: Page, requestsPending: () => number): Promise<void> {
  await expect.poll(requestsPending, { timeout: scaled(30_000), message: "the page's requests end" }).toBe(0);
  await expect
    .poll(() => page.evaluate(() => document.getAnimations().filter((a) => a.playState === "running" && a.effect?.getComputedTiming().iterations === Infinity).length), {
      timeout: scaled(30_000),
      message: "the page's spinners and skeletons end",
    })
    .toBe(0);
}

/** Waits for the short animations of the last render (a dialog's fade-in) to end, in real time. */
export async function finishShortAnimations(page: Page): Promise<void> {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
}

/**
 * Starts a watch: from now on frames are counted and DOM changes recorded,
 * except changes inside an element matching `allowed` (a clock that shows
 * the seconds, say), which are only counted as `window.__idleAllowed`.
 */
export async function startWatch(page: Page, allowed?: string): Promise<void> {
  await page.evaluate((allowedSelector) => {
    const w = window as unknown as { __idle: { measuring: boolean; frames: number }; __idleChanges: string[]; __idleAllowed: number };
    w.__idleChanges = [];
    w.__idleAllowed = 0;
    w.__idle.frames = 0;
    new MutationObserver((records) => {
      for (const r of records) {
        const target = r.target instanceof Element ? r.target : r.target.parentElement;
        if (allowedSelector && target?.closest(allowedSelector)) {
          w.__idleAllowed += 1;
          continue;
        }
        w.__idleChanges.push(`${r.type} ${r.attributeName ?? ""} in <${target?.tagName.toLowerCase()} ${target?.getAttribute("data-slot") ?? target?.className ?? ""}>`);
      }
    }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    w.__idle.measuring = true;
  }, allowed ?? null);
}

/** The number of allowed changes seen since the watch started. */
export const allowedChanges = (page: Page) => page.evaluate(() => (window as unknown as { __idleAllowed: number }).__idleAllowed);

/** Ends the watch and reports what moved. */
export async function endWatch(page: Page): Promise<IdleReport> {
  return page.evaluate(() => {
    const w = window as unknown as { __idle: { measuring: boolean; frames: number }; __idleChanges: string[] };
    w.__idle.measuring = false;
    const endless = document
      .getAnimations()
      .filter((a) => a.playState === "running" && a.effect?.getComputedTiming().iterations === Infinity)
      .map((a) => {
        const target = (a.effect as KeyframeEffect | null)?.target;
        return `${(a as CSSAnimation).animationName ?? "animation"} on <${target?.tagName.toLowerCase()} class="${target?.getAttribute("class") ?? ""}">`;
      });
    return { frames: w.__idle.frames, changes: w.__idleChanges.slice(0, 20), endless };
  });
}

export function expectIdle(report: IdleReport): void {
  expect(report.endless, "endless animations").toEqual([]);
  expect(report.changes, "DOM changes").toEqual([]);
  expect(report.frames, "animation frames").toBe(0);
}
