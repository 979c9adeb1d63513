// @vitest-environment jsdom
import { createHash } from "node:crypto";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  frameSilenceTimeoutMs,
  randomBase64Url,
  resetTurnstileScriptForTests,
  sha256Base64Url,
  signInCancelledMessage,
  SignInVerification,
  takeWaitTimeoutMs,
  turnstileScriptTimeoutMs,
  verificationInProgressMessage,
  verificationLoadError,
  verificationProofLifetimeMs,
  verificationRetryMessage,
  type SignInVerificationOptions,
  type TurnstileApi,
  type VerificationState,
} from "./sign-in-verification";

const API = "http://127.0.0.1:8002";
const TRANSACTION = "T".repeat(43);

let container: HTMLElement;
let states: VerificationState[];
let methodsReplies: (() => Promise<Response>)[];
let live: SignInVerification[];

function json(body: unknown, status = 200): Promise<Response> {
  return Promise.resolve(new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } }));
}

beforeEach(() => {
  vi.useFakeTimers();
  // The same SHA-256, computed at once, so the frame's set-up needs no real time.
  vi.spyOn(crypto.subtle, "digest").mockImplementation(async (_algorithm, data) => {
    const bytes = createHash("sha256").update(new Uint8Array(data as ArrayBuffer)).digest();
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  });
  container = document.createElement("div");
  document.body.append(container);
  states = [];
  live = [];
  methodsReplies = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string) => {
      expect(url).toBe(`${API}/auth/methods`);
      const next = methodsReplies.shift();
      return next ? next() : json({ turnstile: true });
    }),
  );
});

afterEach(() => {
  for (const verification of live) verification.dispose();
  container.remove();
  resetTurnstileScriptForTests();
  delete window.turnstile;
  document.head.querySelectorAll("script").forEach((script) => script.remove());
  vi.useRealTimers();
});

function create(options: Partial<SignInVerificationOptions> = {}) {
  const verification = new SignInVerification(container, {
    api: API,
    siteKey: "site-key",
    desktop: true,
    scriptOrigin: API,
    onState: (state) => states.push(state),
    ...options,
  });
  live.push(verification);
  return verification;
}

/** Lets promise callbacks (fetch, hashing) run without moving the clock. */
async function settle() {
  for (let i = 0; i < 10; i += 1) await vi.advanceTimersByTimeAsync(0);
}

function frame(): HTMLIFrameElement {
  const element = container.querySelector("iframe");
  if (!element) throw new Error("no verification frame");
  return element;
}

function frameParams() {
  const url = new URL(frame().src);
  return { url, params: new URLSearchParams(url.hash.slice(1)) };
}

function post(data: unknown, { origin = API, source = frame().contentWindow }: { origin?: string; source?: Window | null } = {}) {
  window.dispatchEvent(new MessageEvent("message", { data, origin, source }));
}

function frameMessage(status: string, extra: Record<string, unknown> = {}) {
  return { type: "brindlow-turnstile", channel: frameParams().params.get("channel"), status, ...extra };
}

/** Tracks a promise's outcome without awaiting it. */
function track<T>(promise: Promise<T>) {
  const outcome: { value?: T; error?: string; done: boolean } = { done: false };
  promise.then(
    (value) => Object.assign(outcome, { value, done: true }),
    (error: unknown) => Object.assign(outcome, { error: error instanceof Error ? error.message : String(error), done: true }),
  );
  return outcome;
}

describe("helpers", () => {
  it("random values are 43 URL-safe Base64 characters and the challenge is their SHA-256", async () => {
    vi.useRealTimers();
    vi.mocked(crypto.subtle.digest).mockRestore();
    const value = randomBase64Url();
    expect(value).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(randomBase64Url()).not.toBe(value);
    // SHA-256 of "abc", URL-safe Base64 without padding.
    expect(await sha256Base64Url("abc")).toBe("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
  });
});

describe("bot check off", () => {
  it("take gives {} without any widget or frame", async () => {
    methodsReplies.push(() => json({ turnstile: false }));
    const verification = create();
    await expect(verification.take()).resolves.toEqual({});
    expect(container.children).toHaveLength(0);
  });
});

describe("methods request", () => {
  it.each([
    ["a failure status", () => json({ turnstile: true }, 500)],
    ["a reply that is not JSON", () => Promise.resolve(new Response("<html>", { status: 200 }))],
    ["a flag that is not a boolean", () => json({ turnstile: "yes" })],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("%s is a load failure", async (_name, reply) => {
    methodsReplies.push(reply);
    const verification = create();
    await expect(verification.take()).rejects.toThrow(verificationLoadError);
    expect(states.at(-1)).toEqual({ error: verificationLoadError, interactive: false });
  });

  it("is aborted after 10 seconds", async () => {
    methodsReplies.push(
      () =>
        new Promise<Response>((_resolve, reject) => {
          const [, init] = vi.mocked(fetch).mock.calls.at(-1)! as [string, RequestInit];
          expect(init.cache).toBe("no-store");
          init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        }),
    );
    const verification = create();
    const taken = track(verification.take());
    await vi.advanceTimersByTimeAsync(9_999);
    expect(taken.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(taken.error).toBe(verificationLoadError);
  });
});

describe("desktop verification frame", () => {
  it("frames the service's page with the challenge and channel, and hands out a transaction bound to the verifier once", async () => {
    const verification = create();
    await settle();
    const element = frame();
    expect(element.title).toBe("Sign-in verification");
    expect(element.referrerPolicy).toBe("no-referrer");
    expect(element.style.height).toBe("0px");
    const { url, params } = frameParams();
    expect(`${url.origin}${url.pathname}`).toBe(`${API}/auth/turnstile/frame`);
    expect(params.get("challenge")).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(params.get("channel")).toMatch(/^[A-Za-z0-9_-]{43}$/);

    const taken = track(verification.take());
    await settle();
    post(frameMessage("ready", { transaction: TRANSACTION }));
    await settle();
    expect(taken.value).toMatchObject({ turnstile_transaction: TRANSACTION });
    const verifier = (taken.value as { turnstile_verifier: string }).turnstile_verifier;
    vi.useRealTimers();
    expect(await sha256Base64Url(verifier)).toBe(params.get("challenge"));
    // Handed out: the frame is gone.
    expect(container.children).toHaveLength(0);
  });

  it("ignores messages of another origin, window, channel or type, and a 42-character transaction", async () => {
    const verification = create();
    await settle();
    const taken = track(verification.take());
    await settle();
    const good = frameMessage("ready", { transaction: TRANSACTION });
    post(good, { origin: "http://127.0.0.1:9999" });
    post(good, { source: window });
    post({ ...good, channel: "C".repeat(43) });
    post({ ...good, type: "other-turnstile" });
    post(frameMessage("ready", { transaction: "T".repeat(42) }));
    post(frameMessage("ready", { transaction: `${"T".repeat(42)}+` }));
    await settle();
    expect(taken.done).toBe(false);
    expect(verification.proof).toBeNull();
    post(good);
    await settle();
    expect(taken.value).toMatchObject({ turnstile_transaction: TRANSACTION });
  });

  it("refuses a second waiting take", async () => {
    const verification = create();
    await settle();
    const first = track(verification.take());
    await settle();
    await expect(verification.take()).rejects.toThrow(verificationInProgressMessage);
    expect(first.done).toBe(false);
    post(frameMessage("ready", { transaction: TRANSACTION }));
    await settle();
    expect(first.value).toMatchObject({ turnstile_transaction: TRANSACTION });
  });

  it("a frame that stays silent for 20 seconds fails with the load error", async () => {
    const verification = create();
    await settle();
    const taken = track(verification.take());
    await vi.advanceTimersByTimeAsync(frameSilenceTimeoutMs - 1);
    expect(taken.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(taken.error).toBe(verificationLoadError);
    expect(verification.error).toBe(verificationLoadError);
  });

  it("a take that gets no proof within 60 seconds fails with the retry text", async () => {
    const verification = create();
    await settle();
    post(frameMessage("waiting"));
    const taken = track(verification.take());
    await vi.advanceTimersByTimeAsync(takeWaitTimeoutMs - 1);
    expect(taken.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(taken.error).toBe(verificationRetryMessage);
  });

  it("an interactive check grows the frame and reports it; ready shrinks it again", async () => {
    const verification = create();
    await settle();
    post(frameMessage("interactive"));
    expect(frame().style.height).toBe("80px");
    expect(states.at(-1)).toEqual({ error: "", interactive: true });
    post(frameMessage("ready", { transaction: TRANSACTION }));
    expect(frame().style.height).toBe("0px");
    expect(states.at(-1)).toEqual({ error: "", interactive: false });
    expect(verification.proof).not.toBeNull();
  });

  it("an error message reports the load error; expired drops the proof", async () => {
    const verification = create();
    await settle();
    post(frameMessage("ready", { transaction: TRANSACTION }));
    expect(verification.proof).not.toBeNull();
    post(frameMessage("expired"));
    expect(verification.proof).toBeNull();
    post(frameMessage("error"));
    expect(verification.error).toBe(verificationLoadError);
    await expect(verification.take()).rejects.toThrow(verificationLoadError);
  });

  it("cancelling a waiting take rejects it, and a proof arriving later is kept for the next attempt", async () => {
    const verification = create();
    await settle();
    const taken = track(verification.take());
    await settle();
    verification.cancelPending();
    await settle();
    expect(taken.error).toBe(signInCancelledMessage);
    post(frameMessage("ready", { transaction: TRANSACTION }));
    await expect(verification.take()).resolves.toMatchObject({ turnstile_transaction: TRANSACTION });
  });

  it("a spent proof is never reused: the next take mounts a fresh frame and waits", async () => {
    const verification = create();
    await settle();
    post(frameMessage("ready", { transaction: TRANSACTION }));
    await expect(verification.take()).resolves.toMatchObject({ turnstile_transaction: TRANSACTION });
    const second = track(verification.take());
    await settle();
    expect(second.done).toBe(false);
    const { params } = frameParams();
    post(frameMessage("ready", { transaction: "U".repeat(43) }));
    await settle();
    expect(second.value).toMatchObject({ turnstile_transaction: "U".repeat(43) });
    expect(params.get("channel")).toMatch(/^[A-Za-z0-9_-]{43}$/);
  });

  it("a proof expires after 280 seconds and a fresh frame is mounted", async () => {
    const verification = create();
    await settle();
    post(frameMessage("ready", { transaction: TRANSACTION }));
    const firstChannel = frameParams().params.get("channel");
    await vi.advanceTimersByTimeAsync(verificationProofLifetimeMs);
    await settle();
    expect(verification.proof).toBeNull();
    expect(frameParams().params.get("channel")).not.toBe(firstChannel);
    // Messages of the old frame no longer count.
    window.dispatchEvent(new MessageEvent("message", { data: { type: "brindlow-turnstile", channel: firstChannel, status: "ready", transaction: TRANSACTION }, origin: API }));
    expect(verification.proof).toBeNull();
  });

  it("a frame address that is neither https nor a local host fails with the load error", async () => {
    const verification = create({ api: "http://service.example.com" });
    methodsReplies.push(() => json({ turnstile: true }));
    vi.mocked(fetch).mockImplementation(() => json({ turnstile: true }));
    await expect(verification.take()).rejects.toThrow(verificationLoadError);
    expect(container.querySelector("iframe")).toBeNull();
  });

  it("after dispose a take rejects with the retry text and messages change nothing", async () => {
    const verification = create();
    await settle();
    const taken = track(verification.take());
    await settle();
    const message = frameMessage("ready", { transaction: TRANSACTION });
    verification.dispose();
    await settle();
    expect(taken.error).toBe(verificationRetryMessage);
    window.dispatchEvent(new MessageEvent("message", { data: message, origin: API }));
    expect(verification.proof).toBeNull();
    await expect(verification.take()).rejects.toThrow(verificationRetryMessage);
  });

  it("retry reports the retry text, then loads the check again", async () => {
    methodsReplies.push(() => json({}, 500));
    const verification = create();
    await settle();
    expect(verification.error).toBe(verificationLoadError);
    verification.retry();
    expect(states.at(-1)).toEqual({ error: verificationRetryMessage, interactive: false });
    await settle();
    expect(verification.error).toBe("");
    expect(container.querySelector("iframe")).not.toBeNull();
  });
});

describe("browser widget", () => {
  function fakeWidget() {
    const renders: { container: HTMLElement; options: Record<string, (...args: unknown[]) => void> & Record<string, unknown> }[] = [];
    const removed: string[] = [];
    const api: TurnstileApi = {
      render(target, options) {
        renders.push({ container: target, options: options as never });
        return `w${renders.length}`;
      },
      remove: (id) => void removed.push(id),
    };
    return { api, renders, removed };
  }

  function loadScript(api: TurnstileApi | undefined) {
    const script = document.head.querySelector<HTMLScriptElement>("script[src]");
    if (!script) throw new Error("no widget script");
    if (api) window.turnstile = api;
    script.dispatchEvent(new Event("load"));
    return script;
  }

  it("without a site key the check fails at once", async () => {
    const verification = create({ desktop: false, siteKey: "" });
    await expect(verification.take()).rejects.toThrow(verificationLoadError);
    expect(document.head.querySelector("script[src]")).toBeNull();
  });

  it("loads the widget script from its origin and renders the widget with the check's options", async () => {
    const widget = fakeWidget();
    const verification = create({ desktop: false, scriptOrigin: "https://challenges.example.com" });
    await settle();
    const script = document.head.querySelector<HTMLScriptElement>("script[src]")!;
    expect(script.src).toBe("https://challenges.example.com/turnstile/v0/api.js?render=explicit");
    expect(script.async).toBe(true);
    loadScript(widget.api);
    await settle();
    expect(widget.renders).toHaveLength(1);
    expect(widget.renders[0]!.container).toBe(container);
    expect(widget.renders[0]!.options).toMatchObject({
      sitekey: "site-key",
      action: "email_send",
      appearance: "interaction-only",
      execution: "render",
      retry: "never",
      "response-field": false,
      "refresh-expired": "auto",
    });
    const options = widget.renders[0]!.options;
    options["before-interactive-callback"]!();
    expect(verification.interactive).toBe(true);
    options["after-interactive-callback"]!();
    options.callback!("widget-token");
    await expect(verification.take()).resolves.toEqual({ turnstile_token: "widget-token" });
    expect(widget.removed).toEqual(["w1"]);
    // Late callbacks of the spent widget change nothing.
    options.callback!("late-token");
    expect(verification.proof).toBeNull();
  });

  it("a widget time-out asks for a retry; a widget error is a load failure", async () => {
    const widget = fakeWidget();
    const verification = create({ desktop: false });
    await settle();
    loadScript(widget.api);
    await settle();
    widget.renders[0]!.options["timeout-callback"]!();
    expect(verification.error).toBe(verificationRetryMessage);
    widget.renders[0]!.options["error-callback"]!();
    expect(verification.error).toBe(verificationLoadError);
  });

  it("a script that never loads is removed after 10 seconds and tried again next time", async () => {
    const verification = create({ desktop: false });
    await settle();
    const taken = track(verification.take());
    await vi.advanceTimersByTimeAsync(turnstileScriptTimeoutMs);
    await settle();
    expect(taken.error).toBe(verificationLoadError);
    expect(document.head.querySelector("script[src]")).toBeNull();

    const widget = fakeWidget();
    verification.retry();
    await settle();
    loadScript(widget.api);
    await settle();
    expect(widget.renders).toHaveLength(1);
  });

  it("a script that loads without defining the widget fails", async () => {
    const verification = create({ desktop: false });
    await settle();
    loadScript(undefined);
    await settle();
    expect(verification.error).toBe(verificationLoadError);
    expect(document.head.querySelector("script[src]")).toBeNull();
  });
});
