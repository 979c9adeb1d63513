import { waitFor } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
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

  /** Starts the page at /index.html and gives the HTML of its first render. */
  async function firstRenderOf(start: typeof startApp, client: QueryClient): Promise<string> {
    window.history.replaceState(null, "", "/index.html");
    const container = document.createElement("div");
    document.body.append(container);
    const firstRender: string[] = [];
    new MutationObserver(() => {
      if (firstRender.length === 0 && container.childElementCount > 0) firstRender.push(container.innerHTML);
    }).observe(container, { childList: true, subtree: true });
    let root: Root | null = null;
    try {
      root = await act(() => start({ rootElement: container, client }));
      await waitFor(() => expect(firstRender).toHaveLength(1));
      return firstRender[0]!;
    } finally {
      act(() => root?.unmount());
      container.remove();
    }
  }

  it("the desktop start page's first render is the home page itself, with no loading fallback before it", async () => {
    const first = await firstRenderOf(startApp, createQueryClient());
    expect(first).toContain('data-slot="home-page"');
    expect(first).not.toContain("Loading...");
    expect(window.location.pathname).toBe("/home");
  });

  // A fresh copy of the modules, as the page has them at start: the texts of
  // the page's language are not loaded yet.
  it.each([
    ["en", "Welcome to Brindlow", "Home"],
    ["zh", "欢迎使用 Brindlow", "首页"],
  ])("in %s, the first render shows the shell and the home page with their texts: no text key, no raw path", async (language, heading, homeCrumb) => {
    window.localStorage.setItem("brindlow_ui_language", language);
    vi.resetModules();
    const fresh = await import("./start-app");
    const { createQueryClient: freshClient } = await import("./query-client");
    const first = document.createElement("div");
    first.innerHTML = await firstRenderOf(fresh.startApp, freshClient());
    expect(first.querySelector('[data-slot="app-layout"] [data-slot="sidebar"]')).not.toBeNull();
    expect(first.querySelector('[data-slot="home-page"]')?.textContent).toContain(heading);
    const crumbs = [...first.querySelectorAll('[data-slot="breadcrumb"] [data-slot="breadcrumb-item"]')].map((li) => li.textContent?.trim());
    expect(crumbs).toEqual([homeCrumb]);
    for (const script of first.querySelectorAll("script")) script.remove();
    const text = first.textContent ?? "";
    expect(text).not.toMatch(/\/index\.html|\/home\b/);
    // A raw key is a dotted path of the trees' namespaces ("home.welcomeGuest").
    expect(text).not.toMatch(/\b(?:home|breadcrumbs|nav|navGroups|buttons|common|auth|window)\.[A-Za-z]+/);
  });
});
