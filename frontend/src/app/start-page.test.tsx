import { waitFor } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("@/services/auth-token-store", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/services/auth-token-store")>()),
  restoreSecureSession: vi.fn(async () => {}),
}));
vi.mock("@/features/auth/google-web-sign-in", () => ({ completeGoogleWebSignIn: vi.fn(async () => null) }));

import { createQueryClient } from "./query-client";
import { openStartPage, startApp } from "./start-app";

afterEach(() => window.history.replaceState(null, "", "/"));

describe("the start page", () => {
  it.each([
    ["/index.html", "/home"],
    ["/", "/home"],
    ["/index.html?ref=abc#top", "/home?ref=abc#top"],
    ["/interview", "/interview"],
  ])("%s opens as %s", (start, expected) => {
    window.history.replaceState(null, "", start);
    openStartPage();
    expect(window.location.pathname + window.location.search + window.location.hash).toBe(expected);
  });

  it("the desktop start page's first render is the home page itself, with no loading fallback before it", async () => {
    window.history.replaceState(null, "", "/index.html");
    const container = document.createElement("div");
    document.body.append(container);
    const firstRender: string[] = [];
    new MutationObserver(() => {
      if (firstRender.length === 0 && container.childElementCount > 0) firstRender.push(container.innerHTML);
    }).observe(container, { childList: true, subtree: true });
    let root: Root | null = null;
    try {
      root = await act(() => startApp({ rootElement: container, client: createQueryClient() }));
      await waitFor(() => expect(firstRender).toHaveLength(1));
      expect(firstRender[0]).toContain('data-slot="home-page"');
      expect(firstRender[0]).not.toContain("Loading...");
      expect(window.location.pathname).toBe("/home");
    } finally {
      act(() => root?.unmount());
      container.remove();
    }
  });
});
