import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { scaled } from "../../../tests/support/timeout-scale.ts";

// Pages load on first use; on a busy machine that can take seconds, so the
// polling queries (findBy…, waitFor) wait up to 30 s (scaled on slow
// machines) for their condition; they return as soon as it holds.
configure({ asyncUtilTimeout: scaled(30_000) });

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

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  window.sessionStorage.clear();
  delete (window as { __BRINDLOW_HOST__?: unknown }).__BRINDLOW_HOST__;
  const root = document.documentElement;
  root.className = "";
  root.removeAttribute("style");
  root.removeAttribute("lang");
});
