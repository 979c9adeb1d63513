/**
 * The translation settings of a new record and the capability check that
 * runs before a record with a translation language is created: the service
 * must answer GET /copilot/translation_capabilities with protocol version 2
 * and `available` true, else the record is not created and the form shows
 * the reason ("unsupported", "unavailable", "conflict" or "network").
 */
import { hasHttpStatus } from "@/services/api-client";
import { getTranslationCapabilities } from "@/services/api-endpoint-hooks";
import { uiKey, type UiTextKey } from "@/i18n";

/** The two language fields of the create body ("" when off). */
export interface TranslationLanguageSettings {
  question_translation_language: string;
  answer_translation_language: string;
}

export const noTranslation: TranslationLanguageSettings = { question_translation_language: "", answer_translation_language: "" };

export function hasTranslationLanguages(settings: Partial<TranslationLanguageSettings>): boolean {
  return Boolean(settings.question_translation_language) || Boolean(settings.answer_translation_language);
}

export const translationCapabilityProtocolVersion = 2;
export const translationCapabilityTimeoutMs = 5000;

export type TranslationCapabilityReason = "unsupported" | "unavailable" | "conflict" | "network";

export const translationErrorKeys: Record<TranslationCapabilityReason, UiTextKey> = {
  unsupported: uiKey("interview.translation.errors.unsupported"),
  unavailable: uiKey("interview.translation.errors.unavailable"),
  conflict: uiKey("interview.translation.errors.conflict"),
  network: uiKey("interview.translation.errors.network"),
};

export class TranslationCapabilityError extends Error {
  constructor(readonly reason: TranslationCapabilityReason) {
    super(`translation capability check failed: ${reason}`);
    this.name = "TranslationCapabilityError";
  }
}

function messageOf(error: unknown): string {
  if (error && typeof error === "object") {
    const body = (error as { response?: { data?: unknown } }).response?.data;
    if (body && typeof body === "object" && typeof (body as { message?: unknown }).message === "string") return (body as { message: string }).message;
    if (typeof (error as { message?: unknown }).message === "string") return (error as { message: string }).message;
  }
  return typeof error === "string" ? error : "";
}

/** The reason a failure of the check (or of the creation behind it) is shown with. */
export function translationCapabilityReason(error: unknown): TranslationCapabilityReason {
  if (error instanceof TranslationCapabilityError) return error.reason;
  if (hasHttpStatus(error, 404) || hasHttpStatus(error, 405)) return "unsupported";
  const message = messageOf(error).toLowerCase();
  if (hasHttpStatus(error, 409) || message.includes("settings changed")) return "conflict";
  if (/translation unavailable|translation provider not configured|translation schema unavailable/.test(message)) return "unavailable";
  return "network";
}

export async function checkTranslationCapabilities(signal: AbortSignal): Promise<void> {
  const capability = await getTranslationCapabilities(translationCapabilityTimeoutMs, signal);
  if (capability?.protocol_version !== translationCapabilityProtocolVersion) throw new TranslationCapabilityError("unsupported");
  if (!capability.available) throw new TranslationCapabilityError("unavailable");
}

/**
 * Runs `create` unless aborted; with a translation language set, only after
 * the capability check passed. Every failure of the check becomes a
 * `TranslationCapabilityError`; failures of `create` itself pass unchanged.
 * Resolves undefined when aborted.
 */
export async function withTranslationCapability<B extends Partial<TranslationLanguageSettings>, R>(
  body: B,
  create: (body: B) => Promise<R>,
  signal: AbortSignal,
): Promise<R | undefined> {
  if (signal.aborted) return undefined;
  if (hasTranslationLanguages(body)) {
    try {
      await checkTranslationCapabilities(signal);
    } catch (error) {
      if (signal.aborted) return undefined;
      throw new TranslationCapabilityError(translationCapabilityReason(error));
    }
    if (signal.aborted) return undefined;
  }
  return create(body);
}
