/**
 * The bot check in front of the e-mail code request. In a browser the page
 * loads the challenge widget itself; inside the desktop host a verification
 * frame served by the service answers by window messages, and the proof it
 * yields (a transaction) is bound to a verifier that only this page knows.
 *
 * A proof is handed out once (`take`), expires after 280 s and is renewed by
 * mounting again. Stale callbacks are told apart by `generation` (mounts)
 * and `takeEpoch` (cancellations); only one `take` may wait at a time.
 *
 * Neither the widget token nor the transaction is ever logged.
 */
import { z } from "@/lib/schema";

export const verificationLoadError = "Sign-in verification could not load. Please retry.";
export const verificationRetryMessage = "Please retry sign-in verification.";
export const verificationProofLifetimeMs = 280_000;
export const signInCancelledMessage = "Sign-in was cancelled.";
export const verificationInProgressMessage = "Verification is already in progress.";

/** GET /auth/methods: whether the service wants the check. */
export const authMethodsReplySchema = z.looseObject({ turnstile: z.boolean() });

/** Time-outs of the check. */
export const methodsRequestTimeoutMs = 10_000;
export const turnstileScriptTimeoutMs = 10_000;
export const frameSilenceTimeoutMs = 20_000;
export const takeWaitTimeoutMs = 60_000;

export const turnstileMessageType = "brindlow-turnstile";
export const frameInteractiveHeightPx = 80;

/** Merged into the body of the code request. */
export type SignInProof =
  | Record<string, never>
  | { turnstile_token: string }
  | { turnstile_transaction: string; turnstile_verifier: string };

export type TurnstileFrameStatus = "ready" | "error" | "waiting" | "expired" | "interactive";

/** Posted by the desktop verification frame to the page. */
export interface TurnstileFrameMessage {
  type: typeof turnstileMessageType;
  channel: string;
  status: TurnstileFrameStatus;
  /** With "ready": 43 URL-safe Base64 characters. */
  transaction?: string;
}

export interface VerificationState {
  error: string;
  interactive: boolean;
}

export interface SignInVerificationOptions {
  /** The service's API origin. */
  api: string;
  /** The widget's site key (browser only; may be empty). */
  siteKey: string;
  /** Whether the desktop host is present (frame instead of widget). */
  desktop: boolean;
  /** Origin of the widget script (browser only). */
  scriptOrigin?: string;
  onState?: (state: VerificationState) => void;
}

// ---------------------------------------------------------------- helpers

const base64Url43 = /^[A-Za-z0-9_-]{43}$/;

export function base64UrlEncode(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** 32 random bytes as unpadded URL-safe Base64 (43 characters). */
export function randomBase64Url(): string {
  return base64UrlEncode(crypto.getRandomValues(new Uint8Array(32)));
}

/** SHA-256 of the UTF-8 text as unpadded URL-safe Base64. */
export async function sha256Base64Url(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return base64UrlEncode(new Uint8Array(digest));
}

/** The part of the challenge widget's global the page uses. */
export interface TurnstileApi {
  render(container: HTMLElement, options: Record<string, unknown>): string | undefined;
  remove(widgetId: string): void;
}

declare global {
  interface Window {
    turnstile?: TurnstileApi;
  }
}

let turnstileScript: Promise<TurnstileApi> | null = null;

export const turnstileScriptPath = "/turnstile/v0/api.js";

/**
 * Loads the challenge widget's script once per page. A script that does not
 * load within 10 s, fails, or defines no `turnstile` is removed and forgotten,
 * so the next call tries again.
 */
export function loadTurnstileScript(origin: string): Promise<TurnstileApi> {
  if (turnstileScript) return turnstileScript;
  const attempt = new Promise<TurnstileApi>((resolve, reject) => {
    const script = document.createElement("script");
    script.src = `${origin.replace(/\/+$/, "")}${turnstileScriptPath}?render=explicit`;
    script.async = true;
    const fail = () => {
      clearTimeout(timer);
      script.remove();
      if (turnstileScript === attempt) turnstileScript = null;
      reject(new Error(verificationLoadError));
    };
    const timer = setTimeout(fail, turnstileScriptTimeoutMs);
    script.addEventListener("load", () => {
      const api = window.turnstile;
      if (!api) {
        fail();
        return;
      }
      clearTimeout(timer);
      resolve(api);
    });
    script.addEventListener("error", fail);
    document.head.append(script);
  });
  turnstileScript = attempt;
  return attempt;
}

/** Test hook: forgets a loaded or loading widget script. */
export function resetTurnstileScriptForTests(): void {
  turnstileScript = null;
}

function isTurnstileFrameMessage(value: unknown): value is TurnstileFrameMessage {
  return value !== null && typeof value === "object" && (value as { type?: unknown }).type === turnstileMessageType;
}

// ---------------------------------------------------------- the verification

interface PendingTake {
  resolve: () => void;
  reject: (error: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}

export class SignInVerification {
  readonly container: HTMLElement;
  readonly options: SignInVerificationOptions;
  /** The service wants the check (false until it says so). */
  enabled = false;
  disposed = false;
  /** The error being reported, "" when none. */
  error = "";
  interactive = false;
  generation = 0;
  takeEpoch = 0;
  /** The last proof was handed out. */
  spent = false;
  proof: { payload: SignInProof; expires: number } | null = null;
  cleanupWidget: (() => void) | null = null;
  expiryTimer: ReturnType<typeof setTimeout> | null = null;
  pending: PendingTake | null = null;
  request: AbortController | null = null;
  ready: Promise<void>;

  constructor(container: HTMLElement, options: SignInVerificationOptions) {
    this.container = container;
    this.options = options;
    this.ready = this.initialize();
  }

  /** A proof for one code request, handed out once. */
  async take(): Promise<SignInProof> {
    const epoch = this.takeEpoch;
    await this.ready;
    this.assertCurrent(epoch);
    if (this.error) throw new Error(this.error);
    if (!this.enabled) return {};

    if (this.spent) {
      try {
        await this.mount();
      } catch {
        this.failed();
        throw new Error(verificationLoadError);
      }
      this.assertCurrent(epoch);
    }

    if (this.proof && this.proof.expires <= Date.now()) this.refresh();

    if (!this.proof) {
      if (this.pending) throw new Error(verificationInProgressMessage);
      await new Promise<void>((resolve, reject) => {
        const timer = setTimeout(() => this.failed(verificationRetryMessage), takeWaitTimeoutMs);
        this.pending = { resolve, reject, timer };
      });
      this.assertCurrent(epoch);
    }

    const proof = this.proof;
    if (!proof) throw new Error(verificationRetryMessage);
    // Handed out: this mount's late callbacks no longer count.
    this.proof = null;
    this.spent = true;
    this.generation += 1;
    this.stopExpiryTimer();
    this.removeWidget();
    this.container.replaceChildren();
    return proof.payload;
  }

  /** Starts over after an error: a waiting `take` is rejected and the check loads again. */
  retry(): void {
    if (this.disposed) return;
    this.failed(verificationRetryMessage);
    this.removeWidget();
    this.ready = this.initialize();
  }

  /** A waiting `take` is rejected with "Sign-in was cancelled."; a proof that arrives later is kept. */
  cancelPending(): void {
    this.takeEpoch += 1;
    const pending = this.pending;
    if (!pending) return;
    this.pending = null;
    clearTimeout(pending.timer);
    pending.reject(new Error(signInCancelledMessage));
  }

  dispose(): void {
    if (this.disposed) return;
    this.failed(verificationRetryMessage);
    this.disposed = true;
    this.request?.abort();
    this.request = null;
    this.stopExpiryTimer();
    this.removeWidget();
  }

  // ------------------------------------------------------------ internals

  private assertCurrent(epoch: number): void {
    if (this.disposed) throw new Error(verificationRetryMessage);
    if (this.takeEpoch !== epoch) throw new Error(signInCancelledMessage);
  }

  state(interactive: boolean, error: string): void {
    this.interactive = interactive;
    this.error = error;
    this.options.onState?.({ error, interactive });
  }

  failed(message: string = verificationLoadError): void {
    if (this.disposed) return;
    this.proof = null;
    this.state(false, message);
    const pending = this.pending;
    if (pending) {
      this.pending = null;
      clearTimeout(pending.timer);
      pending.reject(new Error(message));
    }
  }

  async initialize(): Promise<void> {
    this.request?.abort();
    const controller = new AbortController();
    this.request = controller;
    const timer = setTimeout(() => controller.abort(), methodsRequestTimeoutMs);
    try {
      const reply = await fetch(`${this.options.api}/auth/methods`, { cache: "no-store", signal: controller.signal });
      if (!reply.ok) throw new Error(`methods request answered ${reply.status}`);
      const methods = authMethodsReplySchema.safeParse(await reply.json());
      if (!methods.success) throw new Error("methods reply without a turnstile flag");
      const turnstile = methods.data.turnstile;
      if (this.disposed || this.request !== controller) return;
      clearTimeout(timer);
      this.enabled = turnstile;
      this.state(false, "");
      if (this.enabled) await this.mount();
    } catch {
      if (this.disposed || this.request !== controller) return;
      this.failed(verificationLoadError);
    } finally {
      clearTimeout(timer);
    }
  }

  /** Shows a fresh widget or frame. Rejects when it cannot (the caller reports the failure). */
  async mount(): Promise<void> {
    this.generation += 1;
    const generation = this.generation;
    this.spent = false;
    this.removeWidget();
    this.stopExpiryTimer();
    this.proof = null;
    this.container.replaceChildren();
    this.state(false, "");

    if (this.options.desktop) {
      await this.mountDesktop(generation);
      return;
    }
    if (!this.options.siteKey) throw new Error(verificationLoadError);
    const turnstile = await loadTurnstileScript(this.options.scriptOrigin ?? this.options.api);
    if (!this.isCurrent(generation)) return;
    const live = (callback: (...args: unknown[]) => void) => (...args: unknown[]) => {
      if (this.isCurrent(generation)) callback(...args);
    };
    const widgetId = turnstile.render(this.container, {
      sitekey: this.options.siteKey,
      action: "email_send",
      appearance: "interaction-only",
      execution: "render",
      retry: "never",
      "response-field": false,
      "refresh-expired": "auto",
      callback: live((token) => {
        if (typeof token === "string" && token !== "") this.accept({ turnstile_token: token }, generation);
      }),
      "before-interactive-callback": live(() => this.state(true, "")),
      "after-interactive-callback": live(() => this.state(false, "")),
      "expired-callback": live(() => {
        this.proof = null;
        this.state(false, "");
      }),
      "timeout-callback": live(() => this.failed(verificationRetryMessage)),
      "error-callback": live(() => this.failed()),
    });
    this.cleanupWidget = () => {
      if (widgetId !== undefined) turnstile.remove(widgetId);
    };
  }

  async mountDesktop(generation: number): Promise<void> {
    const frameUrl = new URL(`${this.options.api}/auth/turnstile/frame`);
    const local = frameUrl.hostname === "localhost" || frameUrl.hostname === "127.0.0.1";
    if (frameUrl.protocol !== "https:" && !(local && frameUrl.protocol === "http:")) throw new Error(verificationLoadError);

    const verifier = randomBase64Url();
    const channel = randomBase64Url();
    const challenge = await sha256Base64Url(verifier);
    if (!this.isCurrent(generation)) return;
    frameUrl.hash = new URLSearchParams({ challenge, channel }).toString();

    const frame = document.createElement("iframe");
    frame.title = "Sign-in verification";
    frame.referrerPolicy = "no-referrer";
    frame.style.border = "0";
    frame.style.width = "100%";
    frame.style.height = "0px";
    frame.style.display = "block";
    frame.src = frameUrl.toString();

    let silenceTimer: ReturnType<typeof setTimeout> | null = setTimeout(() => {
      silenceTimer = null;
      if (this.isCurrent(generation)) this.failed();
    }, frameSilenceTimeoutMs);
    const stopSilence = () => {
      if (silenceTimer !== null) clearTimeout(silenceTimer);
      silenceTimer = null;
    };

    const onMessage = (event: MessageEvent) => {
      if (!this.isCurrent(generation)) return;
      if (event.origin !== frameUrl.origin || event.source !== frame.contentWindow || event.source === null) return;
      const data: unknown = event.data;
      if (!isTurnstileFrameMessage(data) || data.channel !== channel) return;
      stopSilence();
      frame.style.height = data.status === "interactive" ? `${frameInteractiveHeightPx}px` : "0px";
      switch (data.status) {
        case "ready":
          if (typeof data.transaction === "string" && base64Url43.test(data.transaction)) {
            this.accept({ turnstile_transaction: data.transaction, turnstile_verifier: verifier }, generation);
          }
          break;
        case "error":
          this.failed();
          break;
        case "waiting":
          this.state(false, "");
          break;
        case "expired":
          this.proof = null;
          this.stopExpiryTimer();
          this.state(false, "");
          break;
        case "interactive":
          this.proof = null;
          this.stopExpiryTimer();
          this.state(true, "");
          break;
      }
    };

    window.addEventListener("message", onMessage);
    this.cleanupWidget = () => {
      stopSilence();
      window.removeEventListener("message", onMessage);
      frame.remove();
    };
    this.container.append(frame);
  }

  accept(payload: SignInProof, generation: number): void {
    if (!this.isCurrent(generation)) return;
    this.proof = { payload, expires: Date.now() + verificationProofLifetimeMs };
    this.state(false, "");
    this.stopExpiryTimer();
    this.expiryTimer = setTimeout(() => {
      this.expiryTimer = null;
      this.refresh();
    }, verificationProofLifetimeMs);
    const pending = this.pending;
    if (pending) {
      this.pending = null;
      clearTimeout(pending.timer);
      pending.resolve();
    }
  }

  /** Mounts again (dropping the current proof); a failure is reported. */
  refresh(): void {
    if (this.disposed) return;
    this.mount().catch(() => this.failed());
  }

  private isCurrent(generation: number): boolean {
    return !this.disposed && generation === this.generation;
  }

  private stopExpiryTimer(): void {
    if (this.expiryTimer !== null) clearTimeout(this.expiryTimer);
    this.expiryTimer = null;
  }

  private removeWidget(): void {
    const cleanup = this.cleanupWidget;
    this.cleanupWidget = null;
    cleanup?.();
  }
}
