// Set-up of every test file that runs in jsdom: the browser features jsdom
// lacks, and a clean page after every test. Files that render React
// (*.test.tsx) also get react-setup.ts, which unmounts what they rendered first.
import { afterAll, afterEach } from "vitest";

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

let unmountRendered: (() => void) | undefined;

/** Runs `unmount` after every test, before the page's storage and root element are reset. */
export function unmountAfterEachTest(unmount: () => void): void {
  unmountRendered = unmount;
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
  unmountRendered?.();
  window.localStorage.clear();
  window.sessionStorage.clear();
  delete (window as { __BRINDLOW_HOST__?: unknown }).__BRINDLOW_HOST__;
  const root = document.documentElement;
  root.className = "";
  root.removeAttribute("style");
  root.removeAttribute("lang");
});
