import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterAll, afterEach } from "vitest";
import { scaled } from "../../../tests/support/timeout-scale.ts";

// Pages load on first use; on a busy machine that can take seconds, so the
// polling queries (findBy…, waitFor) wait up to 30 s (scaled on slow
// machines) for their condition; they return as soon as it holds.
configure({ asyncUtilTimeout: scaled(30_000) });

// The page loads each language's texts when it first needs them; the tests
// have both from the start, so every text instance is ready when it is made
// and a language switch takes effect at once.
const { loadUiTexts, uiTextsReady, UI_LANGUAGES } = await import("@/i18n");
await Promise.all([loadUiTexts(UI_LANGUAGES), uiTextsReady]);
// Creating the application's text instance stored and marked its language;
// every test starts from a clean page, as after each test below.
window.localStorage.clear();
document.documentElement.removeAttribute("lang");

// Tests that drive React roots themselves (startApp) use React's act.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// jsdom has no media queries; tests that need one install their own.
if (!window.matchMedia) {
  window.matchMedia = (query: string): MediaQueryList =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => {},
      removeEventListener: () => {},
      addListener: () => {},
      removeListener: () => {},
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

// Radix primitives measure elements and observe their size.
if (typeof window.ResizeObserver === "undefined") {
  window.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
}

// A toast that is leaving when its test ends removes itself a moment later
// (200 ms, the toast library's own timer, which unmounting does not clear).
// Its file's environment must outlive that timer: a React update after the
// DOM is gone fails the whole run with "window is not defined". Timers fire
// in the order they fall due, so waiting out a longer one is enough.
let toastsShown = false;
afterAll(async () => {
  if (toastsShown) await new Promise((resolve) => setTimeout(resolve, 300));
});

afterEach(() => {
  if (document.querySelector("[data-sonner-toast]")) toastsShown = true;
  cleanup();
  window.localStorage.clear();
  window.sessionStorage.clear();
  delete (window as { __BRINDLOW_HOST__?: unknown }).__BRINDLOW_HOST__;
  const root = document.documentElement;
  root.className = "";
  root.removeAttribute("style");
  root.removeAttribute("lang");
});
