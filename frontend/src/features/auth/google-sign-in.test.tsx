import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SignInCard } from "./sign-in-card";
import { pageNavigation } from "@/lib/page-navigation";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { getAuthToken, isSessionTokenForm, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import {
  completeGoogleWebSignInWith,
  googleWebLoginKey,
  isCodeVerifierForm,
  isSafeSignInAddress,
  makeProofKey,
  readGoogleWebLogin,
  saveGoogleWebLogin,
} from "./google-sign-in";

const TOKEN = `bw_${"G".repeat(43)}`;
const TX = "T".repeat(43);
const VERIFIER = "v".repeat(43);

let service: FakeService;
let host: FakeHost | null = null;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
});

afterEach(() => {
  service.restore();
  host?.uninstall();
  host = null;
  resetAuthTokenStoreForTests();
  sessionStorage.clear();
  window.history.replaceState(null, "", "/");
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const sent = (path: string) => service.requests.filter((r) => r.path === path);

describe("proof key", () => {
  it("is a 43-character verifier and the unpadded URL-safe SHA-256 of it", async () => {
    const { verifier, challenge } = await makeProofKey();
    expect(isCodeVerifierForm(verifier)).toBe(true);
    expect(isCodeVerifierForm(challenge)).toBe(true);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier)));
    expect(challenge).toBe(btoa(String.fromCharCode(...digest)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, ""));
    expect((await makeProofKey()).verifier).not.toBe(verifier);
  });

  it.each([
    ["A".repeat(43), true],
    ["A".repeat(42), false],
    ["A".repeat(44), false],
    [`${"A".repeat(42)}=`, false],
    [`${"A".repeat(42)}+`, false],
  ])("isCodeVerifierForm(%s) is %s", (text, ok) => expect(isCodeVerifierForm(text)).toBe(ok));
});

describe("sign-in addresses the page may leave for", () => {
  it.each([
    ["https://accounts.example.com/o/oauth2?x=1", "https://api.brindlow.app", true],
    ["http://accounts.example.com/o/oauth2", "https://api.brindlow.app", false],
    ["http://127.0.0.1:8002/auth/google/open?transaction=x", "http://127.0.0.1:8002", true],
    ["http://127.0.0.1:8002/auth/google/open", "https://api.brindlow.app", false],
    ["http://evil.example/", "http://127.0.0.1:8002", false],
    ["javascript:alert(1)", "http://127.0.0.1:8002", false],
    ["https://user:pw@accounts.example.com/", "https://api.brindlow.app", false],
    ["not an address", "https://api.brindlow.app", false],
  ])("%s with the service at %s: %s", (address, api, ok) => expect(isSafeSignInAddress(address, api)).toBe(ok));
});

describe("completing a browser sign-in", () => {
  const deps = (saved: string[]) => ({
    isDesktop: () => false,
    saveToken: async (token: string) => {
      saved.push(token);
    },
    isSessionToken: isSessionTokenForm,
  });

  function returnTo(query: string) {
    window.history.replaceState(null, "", `/home?tab=1${query}#top`);
  }

  it("exchanges a matching, fresh record for the token and cleans the address", async () => {
    saveGoogleWebLogin(TX, VERIFIER);
    returnTo(`&google_transaction=${TX}`);
    service.on("POST", "/auth/google/exchange", { status: 200, body: { token: TOKEN } });
    const saved: string[] = [];
    expect(await completeGoogleWebSignInWith("http://127.0.0.1:8002", deps(saved))).toBeNull();
    expect(saved).toEqual([TOKEN]);
    expect(sent("/auth/google/exchange")[0]!.body).toEqual({ transaction: TX, verifier: VERIFIER });
    expect(window.location.pathname + window.location.search + window.location.hash).toBe("/home?tab=1#top");
    expect(sessionStorage.getItem(googleWebLoginKey)).toBeNull();
  });

  it.each([
    ["nothing pending", () => returnTo(""), null],
    ["a record but no transaction (left Google another way)", () => (saveGoogleWebLogin(TX, VERIFIER), returnTo("")), "Google sign-in was cancelled. Please try again."],
    ["cancelled on the consent page", () => (saveGoogleWebLogin(TX, VERIFIER), returnTo(`&google_transaction=${TX}&google_error=cancelled`)), "Google sign-in was cancelled. Please try again."],
    ["another error", () => (saveGoogleWebLogin(TX, VERIFIER), returnTo(`&google_transaction=${TX}&google_error=access_denied`)), "Google sign-in failed. Please try again."],
    ["another transaction", () => (saveGoogleWebLogin(TX, VERIFIER), returnTo(`&google_transaction=${"U".repeat(43)}`)), "Sign-in expired. Please try again."],
    ["no record", () => returnTo(`&google_transaction=${TX}`), "Sign-in expired. Please try again."],
    ["an expired record", () => (saveGoogleWebLogin(TX, VERIFIER, Date.now() - 5 * 60 * 1000 - 1), returnTo(`&google_transaction=${TX}`)), "Sign-in expired. Please try again."],
    ["an unreadable record", () => (sessionStorage.setItem(googleWebLoginKey, "{oops"), returnTo(`&google_transaction=${TX}`)), "Sign-in expired. Please try again."],
  ])("%s", async (_name, arrange, text) => {
    arrange();
    const saved: string[] = [];
    expect(await completeGoogleWebSignInWith("http://127.0.0.1:8002", deps(saved))).toBe(text);
    expect(sent("/auth/google/exchange")).toHaveLength(0);
    expect(saved).toEqual([]);
    expect(window.location.search).not.toContain("google_");
    expect(readGoogleWebLogin()).toBeNull();
  });

  it.each([
    ["a 202", { status: 202, body: {} }, "Sign-in expired or unavailable. Please try again."],
    ["a refusal", { status: 400, body: { code: 1001, message: "x" } }, "Sign-in expired or unavailable. Please try again."],
    ["a token without the prefix", { status: 200, body: { token: `xx_${"G".repeat(43)}` } }, "Sign-in failed. Please try again."],
    ["a token of 42 characters", { status: 200, body: { token: `bw_${"G".repeat(42)}` } }, "Sign-in failed. Please try again."],
  ])("%s from the exchange", async (_name, reply, text) => {
    saveGoogleWebLogin(TX, VERIFIER);
    returnTo(`&google_transaction=${TX}`);
    service.on("POST", "/auth/google/exchange", reply);
    const saved: string[] = [];
    expect(await completeGoogleWebSignInWith("http://127.0.0.1:8002", deps(saved))).toBe(text);
    expect(saved).toEqual([]);
  });

  it("does nothing inside the desktop host", async () => {
    saveGoogleWebLogin(TX, VERIFIER);
    returnTo(`&google_transaction=${TX}`);
    expect(await completeGoogleWebSignInWith("http://127.0.0.1:8002", { ...deps([]), isDesktop: () => true })).toBeNull();
    expect(readGoogleWebLogin()).not.toBeNull();
  });

  it("refuses to keep a malformed request", () => {
    expect(() => saveGoogleWebLogin("short", VERIFIER)).toThrow("Invalid sign-in request.");
    expect(() => saveGoogleWebLogin(TX, "short")).toThrow("Invalid sign-in request.");
  });
});

describe("the card's Google button", () => {
  function renderCard() {
    return render(
      <TestProviders>
        <SignInCard />
      </TestProviders>,
    );
  }

  async function flush() {
    for (let i = 0; i < 5; i++) await act(async () => {});
  }

  /**
   * Presses the button and waits until the attempt has reached `reached`: the
   * proof key's hash runs off the page's timers, so fake time cannot drive it.
   */
  async function pressGoogle(reached: () => void) {
    await act(async () => screen.getByRole("button", { name: "Continue with Google" }).click());
    await vi.waitFor(reached, { timeout: 15_000, interval: 20 });
    await flush();
  }

  it("desktop: opens the browser, polls every 2 s and signs in when the user finished after 90 s", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    host = installFakeHost();
    host.handle("open_external_url", () => null);
    host.handle("store_auth_token", () => null);
    const reload = vi.spyOn(pageNavigation, "reload").mockImplementation(() => {});
    let finished = false;
    service.on("POST", "/auth/google/start", { status: 200, body: { url: "https://127.0.0.1:8002/auth/google/open?transaction=" + TX, transaction: TX } });
    service.on("POST", "/auth/google/exchange", () => (finished ? { status: 200, body: { token: TOKEN } } : { status: 202 }));
    renderCard();
    await pressGoogle(() => expect(screen.getByRole("status")).toHaveTextContent("Complete Google sign-in"));
    expect(host.calls.find((c) => c.command === "open_external_url")!.args).toEqual({ url: "https://127.0.0.1:8002/auth/google/open?transaction=" + TX });
    const start = sent("/auth/google/start")[0]!.body as Record<string, unknown>;
    expect(start).toEqual({ challenge: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/), inviter: "" });
    expect(screen.getByRole("status")).toHaveTextContent("Complete Google sign-in in your browser, then return here.");
    for (let s = 0; s < 90; s += 2) await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(sent("/auth/google/exchange")).toHaveLength(45);
    expect(reload).not.toHaveBeenCalled();
    finished = true;
    await act(() => vi.advanceTimersByTimeAsync(2000));
    await flush();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(getAuthToken()).toBe(TOKEN);
    const exchange = sent("/auth/google/exchange")[0]!.body as Record<string, string>;
    expect(exchange.transaction).toBe(TX);
    expect(isCodeVerifierForm(exchange.verifier)).toBe(true);
  });

  it("desktop: after five minutes of polls the card says the sign-in expired", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    host = installFakeHost();
    host.handle("open_external_url", () => null);
    service.on("POST", "/auth/google/start", { status: 200, body: { url: "https://127.0.0.1:8002/auth/google/open", transaction: TX } });
    service.on("POST", "/auth/google/exchange", { status: 202 });
    renderCard();
    await pressGoogle(() => expect(screen.getByRole("status")).toHaveTextContent("Complete Google sign-in"));
    const started = Date.now();
    // Two-second polls until the card gives up (bounded well past the five minutes).
    for (let i = 0; i < 200 && !screen.queryByRole("alert"); i++) {
      await act(() => vi.advanceTimersByTimeAsync(2000));
      await flush();
    }
    expect(screen.getByRole("alert")).toHaveTextContent("Sign-in expired. Please try again.");
    expect(Date.now() - started).toBeGreaterThanOrEqual(5 * 60 * 1000);
    expect(sent("/auth/google/exchange").length).toBeLessThanOrEqual(150);
    expect(screen.getByRole("button", { name: "Continue with Google" })).toBeEnabled();
  });

  it("desktop: a refused opener shows its message and starts no polling", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    host = installFakeHost();
    host.handle("open_external_url", () => {
      throw "Only the service's sign-in page can be opened";
    });
    service.on("POST", "/auth/google/start", { status: 200, body: { url: "https://elsewhere.example/", transaction: TX } });
    renderCard();
    await pressGoogle(() => expect(screen.getByRole("alert")).toHaveTextContent("Only the service's sign-in page can be opened"));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(sent("/auth/google/exchange")).toHaveLength(0);
  });

  it("browser: keeps the record and leaves only for a trusted address", async () => {
    const load = vi.spyOn(pageNavigation, "load").mockImplementation(() => {});
    service.on("POST", "/auth/google/start", { status: 200, body: { url: "javascript:alert(1)", transaction: TX } });
    renderCard();
    await pressGoogle(() => expect(screen.getByRole("alert")).toHaveTextContent("Google sign-in failed."));
    expect(load).not.toHaveBeenCalled();
    expect(readGoogleWebLogin()).toBeNull();

    service.on("POST", "/auth/google/start", { status: 200, body: { url: "http://127.0.0.1:8002/auth/google/open?transaction=" + TX, transaction: TX } });
    await pressGoogle(() => expect(load).toHaveBeenCalled());
    expect(load).toHaveBeenCalledWith("http://127.0.0.1:8002/auth/google/open?transaction=" + TX);
    expect(sent("/auth/google/start")[1]!.body).toMatchObject({ return_url: `${window.location.origin}/home` });
    const record = readGoogleWebLogin();
    expect(record).toMatchObject({ transaction: TX });
    expect(screen.getByRole("button", { name: "Continue with Google" })).toBeDisabled();

    // Back from Google with the back button: the attempt is abandoned.
    await act(async () => {
      window.dispatchEvent(new PageTransitionEvent("pageshow", { persisted: true }));
    });
    expect(screen.getByRole("alert")).toHaveTextContent("Google sign-in was cancelled. Please try again.");
    expect(readGoogleWebLogin()).toBeNull();
    expect(screen.getByRole("button", { name: "Continue with Google" })).toBeEnabled();
  });
});
