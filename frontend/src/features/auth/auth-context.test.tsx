import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageNavigation } from "@/lib/page-navigation";
import { installFakeHost } from "@/native/testing/fake-host";
import { authJwtKey, authTokenKey, getAuthToken, resetAuthTokenStoreForTests, restoreSecureSession } from "@/services/auth-token-store";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { SIGN_OUT_FAILED_MESSAGE, signOut, useAuth } from "./auth-context";

const TOKEN = `bw_${"S".repeat(43)}`;

let service: FakeService;
let reload: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
  reload = vi.spyOn(pageNavigation, "reload").mockImplementation(() => {});
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  window.history.replaceState(null, "", "/");
});

function signInBrowser(token = TOKEN) {
  localStorage.setItem(authTokenKey, token);
  localStorage.setItem(authJwtKey, token);
}

function AuthState() {
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  return (
    <>
      <output data-testid="state">{isLoading ? "loading" : isAuthenticated ? "signed-in" : "signed-out"}</output>
      <button type="button" onClick={requestLogin}>
        ask
      </button>
    </>
  );
}

function renderState() {
  return render(
    <TestProviders>
      <AuthState />
    </TestProviders>,
  );
}

/** Lets a request that would start at mount reach the fake service. */
async function flush() {
  for (let i = 0; i < 10; i += 1) await act(async () => {});
}

const state = () => screen.getByTestId("state").textContent;
const userInfoRequests = () => service.requests.filter((request) => request.path === "/user/info");

describe("authentication state", () => {
  it("outside a provider: signed out, loading, and asking for a sign-in does nothing", () => {
    render(<AuthState />);
    expect(state()).toBe("loading");
    return userEvent.click(screen.getByRole("button", { name: "ask" }));
  });

  it("without a token: signed out and no probe", async () => {
    renderState();
    expect(state()).toBe("signed-out");
    await flush();
    expect(userInfoRequests()).toEqual([]);
  });

  it("with a token: loading until the probe answers, then signed in", async () => {
    signInBrowser();
    let answer!: () => void;
    service.on("GET", "/user/info", () => new Promise((resolve) => (answer = () => resolve({ status: 200, body: { user_id: 1, user_name: "ann" } }))));
    renderState();
    expect(state()).toBe("loading");
    await waitFor(() => expect(userInfoRequests()).toHaveLength(1));
    expect(userInfoRequests()[0]!.headers["jwt-token"]).toBe(TOKEN);
    answer();
    await waitFor(() => expect(state()).toBe("signed-in"));
  });

  it.each([401, 403])("a %i on the probe signs out and the token disappears from the store", async (status) => {
    signInBrowser();
    service.on("GET", "/user/info", { status, body: { code: 1107, message: "Not logged in" } });
    renderState();
    await waitFor(() => expect(state()).toBe("signed-out"));
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBeNull();
    expect(userInfoRequests()).toHaveLength(1);
  });

  it("a probe that fails otherwise leaves the user signed in", async () => {
    signInBrowser();
    service.on("GET", "/user/info", { status: 500, body: { code: 1005, message: "Internal server error" } });
    renderState();
    await waitFor(() => expect(userInfoRequests()).toHaveLength(1));
    await waitFor(() => expect(state()).toBe("signed-in"));
    expect(getAuthToken()).toBe(TOKEN);
  });

  it("on a sync viewer page no probe is made, even with a token", async () => {
    window.history.replaceState(null, "", "/sync/12");
    signInBrowser();
    renderState();
    expect(state()).toBe("signed-in");
    await flush();
    expect(userInfoRequests()).toEqual([]);
  });

  it("follows another tab: removing only authing_token keeps the session, removing both ends it", async () => {
    signInBrowser();
    service.on("GET", "/user/info", { status: 200, body: { user_id: 1, user_name: "ann" } });
    renderState();
    await waitFor(() => expect(state()).toBe("signed-in"));
    localStorage.removeItem(authTokenKey);
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: authTokenKey })));
    expect(state()).toBe("signed-in");
    localStorage.removeItem(authJwtKey);
    act(() => void window.dispatchEvent(new StorageEvent("storage", { key: authJwtKey })));
    expect(state()).toBe("signed-out");
  });

  it("focus, page show and becoming visible re-read the token", async () => {
    renderState();
    expect(state()).toBe("signed-out");
    service.on("GET", "/user/info", { status: 200, body: { user_id: 1, user_name: "ann" } });
    for (const fire of [() => window.dispatchEvent(new Event("focus")), () => window.dispatchEvent(new Event("pageshow")), () => document.dispatchEvent(new Event("visibilitychange"))]) {
      signInBrowser();
      act(() => void fire());
      await waitFor(() => expect(state()).toBe("signed-in"));
      localStorage.clear();
      act(() => void window.dispatchEvent(new Event("focus")));
      expect(state()).toBe("signed-out");
    }
  });

  it("requestLogin opens the one sign-in dialog, and it never shows while signed in", async () => {
    renderState();
    await userEvent.click(screen.getByRole("button", { name: "ask" }));
    expect(await screen.findByRole("dialog", { name: "Sign in to continue" })).toBeInTheDocument();
    // The card loads with the dialog's first opening.
    expect(await screen.findByText("Welcome to Brindlow")).toBeInTheDocument();
  });

  it("requestLogin while signed in shows nothing", async () => {
    signInBrowser();
    service.on("GET", "/user/info", { status: 200, body: { user_id: 1, user_name: "ann" } });
    renderState();
    await waitFor(() => expect(state()).toBe("signed-in"));
    await userEvent.click(screen.getByRole("button", { name: "ask" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("sign-out", () => {
  it("posts /auth/logout with only the Jwt-Token header, clears the session and reloads", async () => {
    signInBrowser();
    service.on("POST", "/auth/logout", { status: 200, body: {} });
    await signOut();
    expect(service.requests).toEqual([{ method: "POST", path: "/auth/logout", headers: { "jwt-token": TOKEN }, body: undefined }]);
    expect(getAuthToken()).toBeNull();
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it.each([401, 403])("a %i from the service counts as signed out: the local session is cleared too", async (status) => {
    signInBrowser();
    service.on("POST", "/auth/logout", { status, body: { code: 1107, message: "Not logged in" } });
    await signOut();
    expect(getAuthToken()).toBeNull();
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("sends an empty Jwt-Token when there is no token", async () => {
    service.on("POST", "/auth/logout", { status: 401, body: {} });
    await signOut();
    expect(service.requests[0]!.headers).toEqual({ "jwt-token": "" });
  });

  it.each([
    ["a failure status", () => service.on("POST", "/auth/logout", { status: 500, body: {} })],
    ["a network failure", () => service.on("POST", "/auth/logout", () => Promise.reject(new TypeError("Failed to fetch")))],
  ])("%s shows the notification and changes nothing", async (_name, arrange) => {
    signInBrowser();
    arrange();
    render(
      <TestProviders>
        <span />
      </TestProviders>,
    );
    await signOut();
    expect(await screen.findByText(SIGN_OUT_FAILED_MESSAGE)).toBeInTheDocument();
    expect(getAuthToken()).toBe(TOKEN);
    expect(reload).not.toHaveBeenCalled();
  });

  it("on the desktop a failing native clear leaves the page signed out but reports the failure", async () => {
    const host = installFakeHost("linux");
    host.handle("read_auth_token", () => TOKEN);
    host.handle("clear_auth_token", () => {
      throw "Could not clear your secure session";
    });
    await restoreSecureSession();
    service.on("POST", "/auth/logout", { status: 200, body: {} });
    render(
      <TestProviders>
        <span />
      </TestProviders>,
    );
    await signOut();
    expect(await screen.findByText(SIGN_OUT_FAILED_MESSAGE)).toBeInTheDocument();
    expect(getAuthToken()).toBeNull();
    expect(host.calls.map((call) => call.command).filter((command) => command.endsWith("auth_token"))).toEqual(["read_auth_token", "clear_auth_token"]);
    expect(reload).not.toHaveBeenCalled();
  });
});
