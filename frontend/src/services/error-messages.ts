/**
 * Turns failures into interface texts: the service's error reply
 * ({code, message}), the HTTP client's errors and the front end's own client
 * errors that carry a text key. Codes select the error-code catalogue
 * `error.codes.<code>.{title,reason,suggestion}`.
 */
import type { TOptions } from "i18next";
import { i18n as appI18n, uiKey, type UiTextKey } from "@/i18n";

/** The three texts for an error page or card. */
export interface ErrorInfo {
  title: string;
  reason: string;
  suggestion: string;
  code?: number;
}

/** An error raised by one of the front end's own clients: an English message and, where one exists, a text key. */
export class ClientError extends Error {
  readonly i18nKey: UiTextKey | undefined;
  readonly i18nParams: Record<string, unknown> | undefined;
  constructor(message: string, i18nKey?: UiTextKey, i18nParams?: Record<string, unknown>) {
    super(message);
    this.name = "ClientError";
    this.i18nKey = i18nKey;
    this.i18nParams = i18nParams;
  }
}

/** The HTTP client's own texts, which say nothing to a user. */
const GENERIC_CLIENT_TEXTS = ["Request failed with status code", "Network Error", "timeout"] as const;

const HAN = /[\u3400-\u9fff]/;

type TextInstance = Pick<typeof appI18n, "t" | "exists" | "language">;

let texts: TextInstance = appI18n;

/** Test hook: looks texts up in another instance (null restores the application's). */
export function setErrorTextInstance(instance: TextInstance | null): void {
  texts = instance ?? appI18n;
}

function field(value: unknown, key: string): unknown {
  return value !== null && (typeof value === "object" || typeof value === "function") ? (value as Record<string, unknown>)[key] : undefined;
}

function replyBody(error: unknown): unknown {
  return field(field(error, "response"), "data");
}

/**
 * The error's numeric code: the reply body's `code` when it has a truthy one,
 * else the error's own `code` when it is a number, else its `code` when it is
 * a text of exactly four digits; else null.
 */
export function errorCodeOf(error: unknown): number | null {
  const bodyCode = field(replyBody(error), "code");
  if (bodyCode) {
    if (typeof bodyCode === "number") return bodyCode;
    if (typeof bodyCode === "string" && /^\d+$/.test(bodyCode)) return Number(bodyCode);
  }
  const ownCode = field(error, "code");
  if (typeof ownCode === "number") return ownCode;
  if (typeof ownCode === "string" && /^\d{4}$/.test(ownCode)) return Number(ownCode);
  return null;
}

/** The reply body's `message` when truthy, else the error's own message text; else null. */
export function serverErrorMessage(error: unknown): string | null {
  const bodyMessage = field(replyBody(error), "message");
  if (bodyMessage && typeof bodyMessage === "string") return bodyMessage;
  const ownMessage = field(error, "message");
  return typeof ownMessage === "string" ? ownMessage : null;
}

function lookup(key: string, options?: TOptions): string {
  return texts.t(key as UiTextKey, options as never) as unknown as string;
}

function exists(key: string): boolean {
  return texts.exists(key);
}

function isChineseInterface(): boolean {
  return (texts.language ?? "").toLowerCase().startsWith("zh");
}

function catalogueReason(code: number | null): string | null {
  if (code === null) return null;
  const key = `error.codes.${code}.reason`;
  return exists(key) ? lookup(key) : null;
}

function hasGenericClientText(message: string): boolean {
  return GENERIC_CLIENT_TEXTS.some((text) => message.includes(text));
}

/** The messages browsers give a `fetch` that reached no server (Chromium, WebKit, Firefox). */
const FETCH_FAILURE_MESSAGES = ["Failed to fetch", "Load failed", "NetworkError when attempting to fetch resource."];

/**
 * Whether the request never reached the service (it is down, or the network
 * is): the HTTP client's network failure, or a failed `fetch` (a TypeError
 * with the browser's own text, such as WebKit's "Load failed").
 */
export function isConnectionFailure(error: unknown): boolean {
  if (field(error, "code") === "ERR_NETWORK" && field(error, "response") === undefined) return true;
  return error instanceof TypeError && FETCH_FAILURE_MESSAGES.includes(error.message);
}

/** The text to show for a failure, or null when there is nothing a user can read (the caller shows its own fallback). */
export function displayErrorMessage(error: unknown): string | null {
  const i18nKey = field(error, "i18nKey");
  if (typeof i18nKey === "string" && i18nKey !== "" && exists(i18nKey)) {
    const params = field(error, "i18nParams");
    return lookup(i18nKey, params && typeof params === "object" ? (params as TOptions) : undefined);
  }
  // The browser's own words for an unreachable service ("Load failed") tell a user nothing.
  if (isConnectionFailure(error)) {
    const reason = lookup("error.network.reason");
    const suggestion = lookup("error.network.suggestion");
    return isChineseInterface() ? `${reason}，${suggestion}` : `${reason}. ${suggestion}.`;
  }

  const code = errorCodeOf(error);
  const message = serverErrorMessage(error);
  if (!message) return catalogueReason(code);
  if (hasGenericClientText(message)) return null;

  const chinese = isChineseInterface();
  const separator = message.indexOf(" - ");
  if (separator >= 0) {
    const localized = message.slice(separator + 3).trim();
    if (localized !== "" && (chinese || !HAN.test(localized))) return localized;
  }

  const reason = catalogueReason(code);
  if (reason) return reason;

  const trimmed = message.trim();
  if (!chinese && HAN.test(trimmed)) return null;
  return trimmed === "" ? null : trimmed;
}

export function displayErrorMessageOr(error: unknown, fallback: string): string {
  return displayErrorMessage(error) ?? fallback;
}

function messageOf(error: unknown): string {
  const message = field(error, "message");
  return typeof message === "string" ? message : "";
}

export function isNetworkError(error: unknown): boolean {
  const code = field(error, "code");
  if (code === "ECONNABORTED" || code === "ERR_NETWORK") return true;
  const message = messageOf(error);
  return message.includes("Network Error") || message.includes("网络错误") || message.includes("ERR_NETWORK");
}

export function isTimeoutError(error: unknown): boolean {
  if (field(error, "code") === "ECONNABORTED") return true;
  if (field(field(error, "response"), "status") === 408) return true;
  const message = messageOf(error);
  return message.includes("timeout") || message.includes("超时");
}

interface ErrorTextKeys {
  title: string;
  reason: string;
  suggestion: string;
}

const NETWORK_TEXTS: ErrorTextKeys = {
  title: uiKey("error.network.title"),
  reason: uiKey("error.network.reason"),
  suggestion: uiKey("error.network.suggestion"),
};
const TIMEOUT_TEXTS: ErrorTextKeys = {
  title: uiKey("error.timeout.title"),
  reason: uiKey("error.timeout.reason"),
  suggestion: uiKey("error.timeout.suggestion"),
};
const UNKNOWN_TEXTS: ErrorTextKeys = {
  title: uiKey("error.unknown.title"),
  reason: uiKey("error.unknown.reason"),
  suggestion: uiKey("error.unknown.suggestion"),
};

function catalogueTexts(code: number): ErrorTextKeys {
  return { title: `error.codes.${code}.title`, reason: `error.codes.${code}.reason`, suggestion: `error.codes.${code}.suggestion` };
}

function info(keys: ErrorTextKeys, code?: number): ErrorInfo {
  const result: ErrorInfo = { title: lookup(keys.title), reason: lookup(keys.reason), suggestion: lookup(keys.suggestion) };
  if (code !== undefined) result.code = code;
  return result;
}

/** Title, reason and suggestion for an error page or card. */
export function describeError(error: unknown): ErrorInfo {
  if (isNetworkError(error)) return info(NETWORK_TEXTS);
  if (isTimeoutError(error)) return info(TIMEOUT_TEXTS);
  const code = errorCodeOf(error);
  if (code !== null && exists(catalogueTexts(code).title)) return info(catalogueTexts(code), code);
  if (hasGenericClientText(messageOf(error))) return info(NETWORK_TEXTS);
  return info(UNKNOWN_TEXTS);
}
