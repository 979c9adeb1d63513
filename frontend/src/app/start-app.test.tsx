import { screen, waitFor } from "@testing-library/react";
import type { Root } from "react-dom/client";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const session = vi.hoisted(() => ({ restore: vi.fn(async () => {}), google: vi.fn(async (_api: string): Promise<string | null> => null) }));
vi.mock("@/services/auth-token-store", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/services/auth-token-store")>()),
  restoreSecureSession: session.restore,
}));
vi.mock("@/features/auth/google-web-sign-in", () => ({ completeGoogleWebSignIn: session.google }));

import { createQueryClient } from "./query-client";
import { SECURE_SESSION_UNAVAILABLE_WARNING, startApp } from "./start-app";

let container: HTMLElement;
let root: Root | null = null;

beforeEach(() => {
  container = document.createElement("div");
  container.id = "root";
  document.body.append(container);
  session.restore.mockReset().mockResolvedValue(undefined);
  session.google.mockReset().mockResolvedValue(null);
});

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  container.remove();
  window.history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("startApp", () => {
  it("renders nothing until the session restore and the Google completion have settled", async () => {
    const restore = deferred<void>();
    const google = deferred<string | null>();
    session.restore.mockReturnValue(restore.promise);
    session.google.mockReturnValue(google.promise);
    window.history.replaceState(null, "", "/?google_transaction=abc");

    const started = startApp({ rootElement: container, client: createQueryClient() });
    await Promise.resolve();
    expect(session.google).not.toHaveBeenCalled();
    expect(container).toBeEmptyDOMElement();

    restore.resolve();
    await waitFor(() => expect(session.google).toHaveBeenCalledWith("http://127.0.0.1:8002"));
    expect(container.textContent).toBe("Signing you in…");

    google.resolve(null);
    root = await act(() => started);
    await waitFor(() => expect(container.querySelector("[data-slot=home-page]")).not.toBeNull());
    expect(container.textContent).not.toContain("Signing you in…");
  });

  it("warns and starts signed out when the session cannot be restored", async () => {
    session.restore.mockRejectedValue("Secure storage is busy");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    root = await act(() => startApp({ rootElement: container, client: createQueryClient() }));
    expect(warn).toHaveBeenCalledWith(SECURE_SESSION_UNAVAILABLE_WARNING);
    await waitFor(() => expect(container.querySelector("[data-slot=home-page]")).not.toBeNull());
  });

  it("shows the Google completion's error text as a toast after the first render", async () => {
    session.google.mockResolvedValue("Google sign-in expired. Please try again.");
    root = await act(() => startApp({ rootElement: container, client: createQueryClient() }));
    expect(await screen.findByText("Google sign-in expired. Please try again.")).toBeInTheDocument();
  });
});
