import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageNavigation } from "@/lib/page-navigation";
import { installFakeHost } from "@/native/testing/fake-host";
import { authJwtKey, authTokenKey, getAuthToken, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { referralStorageKey } from "@/services/referral-capture";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { SignInCard } from "./sign-in-card";

const TOKEN = `bw_${"K".repeat(43)}`;
const EMAIL = "ann@example.com";

let service: FakeService;
let reload: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
  service.on("POST", "/auth/email/send", { status: 200, body: {} });
  service.on("POST", "/auth/email/verify", { status: 200, body: { token: TOKEN } });
  reload = vi.spyOn(pageNavigation, "reload").mockImplementation(() => {});
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  vi.useRealTimers();
});

function renderCard() {
  return render(
    <TestProviders>
      <SignInCard />
    </TestProviders>,
  );
}

async function sendCode(user = userEvent.setup()) {
  await user.type(screen.getByLabelText("Email address"), EMAIL);
  await user.click(screen.getByRole("button", { name: "Send sign-in code" }));
  await screen.findByText("Code sent. Check your email.");
  return user;
}

const sent = (path: string) => service.requests.filter((request) => request.path === path);

describe("sign-in card", () => {
  it("without the bot check: sends {email} alone, verifies with the referral code, saves the token and reloads", async () => {
    sessionStorage.setItem(referralStorageKey, "friend_42");
    renderCard();
    const user = await sendCode();
    expect(sent("/auth/email/send")[0]!.body).toEqual({ email: EMAIL });
    expect(sent("/auth/email/send")[0]!.headers).toEqual({ "content-type": "application/json" });
    expect(screen.getByLabelText("Email address")).toBeDisabled();
    // The fields keep their fixed identifiers, and their labels still name them.
    expect(screen.getByLabelText("Email address")).toHaveAttribute("id", "login-email");
    expect(screen.getByLabelText("Verification code")).toHaveAttribute("id", "login-code");
    expect(document.querySelector('label[for="login-code"]')).toHaveTextContent("Verification code");
    await user.type(screen.getByLabelText("Verification code"), "123456");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(sent("/auth/email/verify")[0]!.body).toEqual({ email: EMAIL, code: "123456", inviter: "friend_42" });
    expect(localStorage.getItem(authTokenKey)).toBe(TOKEN);
    expect(localStorage.getItem(authJwtKey)).toBe(TOKEN);
  });

  it.each([
    ["a 202 (not finished)", { status: 202, body: {} }],
    ["a reply without a token", { status: 200, body: {} }],
    ["a token that is not of the session form", { status: 200, body: { token: "bw_short" } }],
    ["a token of the wrong prefix", { status: 200, body: { token: `xx_${"K".repeat(43)}` } }],
    ["an error page that is not JSON", { status: 502, text: "<html><h1>502 Bad Gateway</h1></html>" }],
  ])("%s shows the sign-in failure and stores nothing", async (_name, reply) => {
    service.on("POST", "/auth/email/verify", reply);
    renderCard();
    const user = await sendCode();
    await user.type(screen.getByLabelText("Verification code"), "123456");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("Sign-in failed. Please try again.")).toBeInTheDocument();
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBeNull();
    expect(localStorage.getItem(authJwtKey)).toBeNull();
    expect(reload).not.toHaveBeenCalled();
    // The card is usable again.
    expect(screen.getByRole("button", { name: "Sign in" })).toBeEnabled();
  });

  it("a sign-in submitted twice before the card re-renders asks once and signs in", async () => {
    // The service takes a code once; a second request for it is refused.
    let used = false;
    service.on("POST", "/auth/email/verify", () => {
      if (used) return { status: 400, body: { code: 1106, message: "The verification code entered is incorrect" } };
      used = true;
      return { status: 200, body: { token: TOKEN } };
    });
    renderCard();
    const user = await sendCode();
    await user.type(screen.getByLabelText("Verification code"), "123456");
    const form = screen.getByRole("button", { name: "Sign in" }).closest("form")!;
    act(() => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(sent("/auth/email/verify")).toHaveLength(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a code that is not six digits is refused on the card and never sent", async () => {
    renderCard();
    const user = await sendCode();
    await user.type(screen.getByLabelText("Verification code"), "12a");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("Enter the 6-digit code from the email.")).toBeInTheDocument();
    expect(sent("/auth/email/verify")).toEqual([]);
    await user.clear(screen.getByLabelText("Verification code"));
    await user.type(screen.getByLabelText("Verification code"), "123456");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(sent("/auth/email/verify")).toHaveLength(1);
  });

  it("shows the service's message for a wrong code", async () => {
    service.on("POST", "/auth/email/verify", { status: 400, body: { code: 1106, message: "The verification code entered is incorrect" } });
    renderCard();
    const user = await sendCode();
    await user.type(screen.getByLabelText("Verification code"), "000000");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("The verification code entered is incorrect");
    expect(screen.queryByText("Code sent. Check your email.")).toBeNull();
  });

  it("a failed code request shows its message; a non-JSON error page the fallback", async () => {
    service.on("POST", "/auth/email/send", { status: 503, text: "Service Unavailable" });
    renderCard();
    const user = userEvent.setup();
    await user.type(screen.getByLabelText("Email address"), EMAIL);
    await user.click(screen.getByRole("button", { name: "Send sign-in code" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Sign-in failed. Please try again.");
    expect(screen.queryByLabelText("Verification code")).toBeNull();
  });

  it("counts the resend down from 60 seconds; resending asks for a new code; Change email goes back", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    renderCard();
    const user = await sendCode(userEvent.setup({ advanceTimers: vi.advanceTimersByTime }));
    expect(screen.getByRole("button", { name: "Resend in 60s" })).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByRole("button", { name: "Resend in 59s" })).toBeDisabled();
    for (let second = 59; second > 0; second -= 1) await act(() => vi.advanceTimersByTimeAsync(1000));
    const resend = screen.getByRole("button", { name: "Resend code" });
    expect(resend).toBeEnabled();
    await user.click(resend);
    await waitFor(() => expect(sent("/auth/email/send")).toHaveLength(2));
    expect(await screen.findByRole("button", { name: "Resend in 60s" })).toBeDisabled();

    await user.type(screen.getByLabelText("Verification code"), "12");
    await user.click(screen.getByRole("button", { name: "Change email" }));
    expect(screen.queryByLabelText("Verification code")).toBeNull();
    expect(screen.getByLabelText("Email address")).toBeEnabled();
    expect(screen.queryByText("Code sent. Check your email.")).toBeNull();
  });

  it("a bot check that cannot load shows Verification failed with Retry and blocks sending", async () => {
    service.on("GET", "/auth/methods", { status: 500, body: {} });
    renderCard();
    expect(await screen.findByText("Verification failed.")).toBeInTheDocument();
    await userEvent.type(screen.getByLabelText("Email address"), EMAIL);
    expect(screen.getByRole("button", { name: "Send sign-in code" })).toBeDisabled();
    // Retry loads the check again; now the service has it off.
    service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(screen.queryByText("Verification failed.")).toBeNull());
    expect(screen.getByRole("button", { name: "Send sign-in code" })).toBeEnabled();
  });
});

describe("sign-in card in the desktop host", () => {
  beforeEach(() => {
    service.on("GET", "/auth/methods", { status: 200, body: { turnstile: true } });
  });

  function frameMessage(frame: HTMLIFrameElement, status: string, transaction?: string) {
    const channel = new URLSearchParams(new URL(frame.src).hash.slice(1)).get("channel");
    act(() => {
      window.dispatchEvent(
        new MessageEvent("message", {
          origin: "http://127.0.0.1:8002",
          source: frame.contentWindow,
          data: { type: "brindlow-turnstile", channel, status, ...(transaction ? { transaction } : {}) },
        }),
      );
    });
  }

  it("merges the frame's transaction and the page's verifier into the code request, and saves the token natively", async () => {
    const host = installFakeHost("linux");
    host.handle("store_auth_token", () => null);
    host.handle("window.set_theme", () => null);
    const { container } = renderCard();
    const frame = await waitFor(() => {
      const element = container.querySelector("iframe");
      if (!element) throw new Error("no frame yet");
      return element;
    });
    expect(frame.src).toMatch(/^http:\/\/127\.0\.0\.1:8002\/auth\/turnstile\/frame#challenge=[A-Za-z0-9_-]{43}&channel=[A-Za-z0-9_-]{43}$/);

    frameMessage(frame, "interactive");
    expect(await screen.findByRole("button", { name: "Complete verification below" })).toBeDisabled();
    frameMessage(frame, "ready", "R".repeat(43));
    const user = await sendCode();
    const body = sent("/auth/email/send")[0]!.body as Record<string, string>;
    expect(body).toEqual({ email: EMAIL, turnstile_transaction: "R".repeat(43), turnstile_verifier: expect.stringMatching(/^[A-Za-z0-9_-]{43}$/) });

    await user.type(screen.getByLabelText("Verification code"), "654321");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(host.calls.filter((call) => call.command === "store_auth_token")).toEqual([{ command: "store_auth_token", args: { token: TOKEN } }]);
    expect(localStorage.getItem(authTokenKey)).toBeNull();
  });

  it("a refused native save shows the store's message and does not reload", async () => {
    const host = installFakeHost("linux");
    host.handle("store_auth_token", () => {
      throw "Secure session storage is unavailable";
    });
    const { container } = renderCard();
    const frame = await waitFor(() => container.querySelector("iframe") ?? Promise.reject(new Error("no frame yet")));
    frameMessage(frame, "ready", "R".repeat(43));
    const user = await sendCode();
    await user.type(screen.getByLabelText("Verification code"), "654321");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Secure session storage is unavailable");
    expect(reload).not.toHaveBeenCalled();
  });

  it("Cancel sign-in while waiting for the check releases the card", async () => {
    installFakeHost("linux");
    const { container } = renderCard();
    await waitFor(() => container.querySelector("iframe") ?? Promise.reject(new Error("no frame yet")));
    const user = userEvent.setup();
    await user.type(screen.getByLabelText("Email address"), EMAIL);
    await user.click(screen.getByRole("button", { name: "Send sign-in code" }));
    expect(await screen.findByRole("button", { name: "Please wait…" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Cancel sign-in" }));
    expect(screen.getByRole("button", { name: "Send sign-in code" })).toBeEnabled();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(sent("/auth/email/send")).toEqual([]);
  });
});
