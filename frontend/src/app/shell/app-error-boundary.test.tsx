import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AxiosError } from "axios";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageNavigation } from "@/lib/page-navigation";
import { installFakeHost } from "@/native/testing/fake-host";
import { authTokenKey, getAuthToken, resetAuthTokenStoreForTests, restoreSecureSession } from "@/services/auth-token-store";
import { AppErrorBoundary, AppErrorFallback, errorDetailLine, errorReport, KEYCHAIN_SIGN_OUT_WARNING, redactPageAddress } from "./app-error-boundary";

const TOKEN = `bw_${"E".repeat(43)}`;

let load: ReturnType<typeof vi.spyOn>;
let reload: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  load = vi.spyOn(pageNavigation, "load").mockImplementation(() => {});
  reload = vi.spyOn(pageNavigation, "reload").mockImplementation(() => {});
  // React reports caught render errors on the console; they are expected here.
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  resetAuthTokenStoreForTests();
  window.history.replaceState(null, "", "/");
});

function httpError(status: number, body: unknown) {
  const config = { method: "get", url: "/resume/list", baseURL: "http://127.0.0.1:8002", headers: {} } as never;
  return new AxiosError(`Request failed with status code ${status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, { status, statusText: "", data: body, headers: {}, config });
}

function Thrower({ error }: { error: unknown }): never {
  throw error;
}

describe("detail line", () => {
  it("for an HTTP error: kind, status, method, address, a hyphen and the service's message", () => {
    expect(errorDetailLine(httpError(500, { code: 1005, message: "Internal server error" }))).toBe(
      "[ERR_BAD_RESPONSE] 500 GET http://127.0.0.1:8002/resume/list - Internal server error",
    );
  });

  it("a missing part leaves its place empty; without a service message the error's own", () => {
    const error = new AxiosError("Network Error", AxiosError.ERR_NETWORK, { method: "post", url: "/copilot/start", headers: {} } as never);
    expect(errorDetailLine(error)).toBe("[ERR_NETWORK]  POST /copilot/start - Network Error");
  });

  it("any other error: its message, or its text form", () => {
    expect(errorDetailLine(new TypeError("x is undefined"))).toBe("x is undefined");
    expect(errorDetailLine("plain text")).toBe("plain text");
    expect(errorDetailLine(42)).toBe("42");
  });
});

describe("copied details", () => {
  it("never carry the token or the Google transaction of the page address", () => {
    expect(redactPageAddress("http://127.0.0.1:4173/sync/5?token=short-secret&x=1")).toBe("http://127.0.0.1:4173/sync/5?token=%5Bredacted%5D&x=1");
    expect(redactPageAddress("http://127.0.0.1:4173/home?google_transaction=abc#top")).toBe("http://127.0.0.1:4173/home?google_transaction=%5Bredacted%5D#top");
    expect(redactPageAddress("http://127.0.0.1:4173/home?tab=x")).toBe("http://127.0.0.1:4173/home?tab=x");
  });

  it("hold the page, the time, the detail line and the stack", () => {
    const error = new Error("Boom");
    error.stack = "Error: Boom\n    at Page";
    const report = errorReport(error, "http://127.0.0.1:4173/me?token=s3cret", new Date("2026-03-01T10:00:00Z"));
    expect(report).toBe("Page: http://127.0.0.1:4173/me?token=%5Bredacted%5D\nTime: 2026-03-01T10:00:00.000Z\nError: Boom\nStack:\nError: Boom\n    at Page");
    expect(report).not.toContain("s3cret");
  });
});

describe("error boundary", () => {
  it("shows the fallback page for a page that throws, and copies redacted details", async () => {
    window.history.replaceState(null, "", "/sync/5?token=view-secret&google_transaction=g-secret");
    const user = userEvent.setup();
    // After user-event's set-up, which installs a clipboard of its own.
    const writeText = vi.fn(async (_text: string) => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(
      <AppErrorBoundary>
        <Thrower error={new Error("Cannot read properties of undefined")} />
      </AppErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Something went wrong" })).toBeInTheDocument();
    expect(screen.getByText(/If the issue keeps happening, email us at/)).toBeInTheDocument();
    expect(screen.getAllByRole("link", { name: "support@brindlow.app" })[0]).toHaveAttribute("href", "mailto:support@brindlow.app");
    expect(screen.getByText("Cannot read properties of undefined")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Copy details" }));
    await waitFor(() => expect(writeText).toHaveBeenCalled());
    const copied = writeText.mock.calls.at(-1)![0];
    expect(copied).toMatch(/^Page: http:\/\/localhost(:\d+)?\/sync\/5\?token=%5Bredacted%5D&google_transaction=%5Bredacted%5D\nTime: /);
    expect(copied).not.toContain("view-secret");
    expect(copied).not.toContain("g-secret");

    await user.click(screen.getByRole("button", { name: "Expand" }));
    expect(screen.getByRole("button", { name: "Collapse" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Retry" }));
    expect(reload).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Go Home" }));
    expect(load).toHaveBeenCalledWith("/");
  });

  it("a 401 of the service client signs out and loads /home without drawing anything", async () => {
    localStorage.setItem(authTokenKey, TOKEN);
    const { container } = render(<AppErrorFallback error={httpError(401, { code: 1107, message: "Not logged in" })} />);
    expect(container).toBeEmptyDOMElement();
    await waitFor(() => expect(load).toHaveBeenCalledWith("/home"));
    expect(getAuthToken()).toBeNull();
    expect(container).toBeEmptyDOMElement();
  });

  it("when that sign-out cannot finish it warns and still draws the fallback instead of a blank page", async () => {
    const host = installFakeHost("linux");
    host.handle("read_auth_token", () => TOKEN);
    host.handle("clear_auth_token", () => {
      throw "Could not clear your secure session";
    });
    await restoreSecureSession();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<AppErrorFallback error={httpError(401, { code: 1107, message: "Not logged in" })} />);
    expect(await screen.findByRole("heading", { name: "Something went wrong" })).toBeInTheDocument();
    expect(warn).toHaveBeenCalledWith(KEYCHAIN_SIGN_OUT_WARNING);
    expect(load).not.toHaveBeenCalled();
    expect(getAuthToken()).toBeNull();
  });

  it("a 403 is shown like any other error", () => {
    render(<AppErrorFallback error={httpError(403, { code: 1211, message: "Forbidden" })} />);
    expect(screen.getByText("[ERR_BAD_RESPONSE] 403 GET http://127.0.0.1:8002/resume/list - Forbidden")).toBeInTheDocument();
  });
});
