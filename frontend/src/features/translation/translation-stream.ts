/**
 * The translation stream: POST /copilot/translate answers server-sent events
 * ("delta" while the translation grows, "done" at the end, "error"), each
 * carrying a translation result. Results are checked against the request so
 * a late or foreign result can never be shown for another text.
 */
import { getAppConfig } from "@/config/app-config";
import { z } from "@/lib/schema";
import { buildAuthHeaders } from "@/services/api-client";
import {
  isEventStreamReply,
  readEventStream,
  requestEventStream,
  type EventReadEnd,
  type EventStreamOutcome,
  type EventStreamRules,
  type ServerSentEvent,
} from "@/services/event-stream";

export type TranslationKind = "question" | "answer";

/** A translation as the service sends it, plus this side's state. */
export interface TranslationResult {
  record_id: number;
  kind: TranslationKind;
  /** The original text that was translated. */
  source: string;
  /** The translation so far. */
  text: string;
  language: string;
  revision?: number;
  /** False while streaming, true after the last event (stored results count as complete). */
  complete?: boolean;
  failed?: boolean;
}

export interface TranslationRequest {
  record_id: number;
  kind: TranslationKind;
  source: string;
  translation_revision: number;
}

export const translationStreamTexts = {
  unavailable: "translation unavailable",
  failed: "translation failed",
  invalidResult: "invalid translation result",
  frameTooLarge: "translation frame too large",
  interrupted: "translation stream interrupted",
  stale: "stale translation result",
} as const;

/**
 * The service refuses a request whose `translation_revision` is older than
 * the record's: the page's settings are out of date, not the translation.
 */
export function isTranslationSettingsConflict(error: unknown): boolean {
  return error instanceof Error && /settings changed/i.test(error.message);
}

/** Undecoded frame text beyond this fails the stream. */
export const maxTranslationFrameChars = 1_048_576;

/** An absent or malformed revision counts as 0 wherever revisions are compared. */
export function revisionOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** A translation as the service sends and stores it (further fields, such as the revision, pass through). */
const translationResultSchema = z.looseObject({
  record_id: z.number().refine(Number.isInteger),
  kind: z.enum(["question", "answer"]),
  source: z.string(),
  text: z.string(),
  language: z.string(),
});

export function isTranslationResult(value: unknown): value is TranslationResult {
  return translationResultSchema.safeParse(value).success;
}

/** The key results are stored under: the JSON text of [kind, language, source]. */
export function translationResultKey(kind: TranslationKind, language: string, source: string): string {
  return JSON.stringify([kind, language, source]);
}

/**
 * The translation stream's framing: the standard's, except that the first
 * "event" line names the event (trimmed) and all white space after "data:"
 * is dropped; an event whose text outgrows 1 MiB fails the stream.
 */
export const translationStreamRules: EventStreamRules = { eventName: "first-trimmed", value: "trim-start", maxPendingChars: maxTranslationFrameChars };

const errorEventData = z.looseObject({ message: z.string().min(1).optional().catch(undefined) });
const resultEventData = z.looseObject({ translation: translationResultSchema });

/** Reads the events: every "delta" and the "done" result go to `onResult`; an "error" event, data that is not JSON or a bad result throw. */
function translationEventReader(onResult: (result: TranslationResult) => void): (event: ServerSentEvent) => "stop" | undefined {
  return (event) => {
    const data: unknown = JSON.parse(event.data);
    if (event.type === "error") {
      const error = errorEventData.safeParse(data);
      throw new Error((error.success ? error.data.message : undefined) ?? translationStreamTexts.failed);
    }
    if (event.type !== "delta" && event.type !== "done") return undefined;
    const result = resultEventData.safeParse(data);
    if (!result.success) throw new Error(translationStreamTexts.invalidResult);
    const complete = event.type === "done";
    onResult({ ...result.data.translation, complete });
    return complete ? "stop" : undefined;
  };
}

/** Turns how the reading ended into the translation's own outcome: done, or one of its failures. */
function translationEnd(end: EventReadEnd | EventStreamOutcome, signal: AbortSignal | undefined): void {
  switch (end.kind) {
    case "stopped":
      return;
    case "aborted":
      throw signal?.reason ?? new DOMException("The translation was stopped.", "AbortError");
    case "too-large":
      throw new Error(translationStreamTexts.frameTooLarge);
    case "reply":
      throw new Error(translationStreamTexts.unavailable);
    case "failed":
      throw end.error;
    // A body that ended, or fell silent, before "done".
    case "ended":
    case "stalled":
      throw new Error(translationStreamTexts.interrupted);
  }
}

/**
 * Reads a translation reply: every "delta" and the "done" result go to
 * `onResult` (complete false, then true). Rejects on a refusal, an "error"
 * event, a bad result, an oversized frame, a body that ends before "done" or
 * falls silent for the silence setting; an abort rejects with the abort.
 */
export async function readTranslationStream(
  response: Response,
  onResult: (result: TranslationResult) => void,
  signal?: AbortSignal,
  silenceMs?: number,
): Promise<void> {
  if (!isEventStreamReply(response) || response.body === null) throw new Error(translationStreamTexts.unavailable);
  translationEnd(await readEventStream(response.body, { rules: translationStreamRules, onEvent: translationEventReader(onResult), signal, silenceMs }), signal);
}

export interface TranslationRequestOptions {
  fetch?: typeof fetch;
  baseUrl?: string;
  /** Default: the silence setting. */
  silenceMs?: number;
}

/**
 * Requests one translation and hands on every result; a result for another
 * record, kind, source or revision fails the request as stale. The silence
 * setting covers the wait for the reply as well as the reading.
 */
export async function requestTranslation(
  request: TranslationRequest,
  signal: AbortSignal,
  onResult: (result: TranslationResult) => void,
  options: TranslationRequestOptions = {},
): Promise<void> {
  const end = await requestEventStream({
    url: `${options.baseUrl ?? getAppConfig().API_BASE_URL}/copilot/translate`,
    init: {
      method: "POST",
      headers: { ...buildAuthHeaders(), "Content-Type": "application/json", Accept: "text/event-stream" },
      credentials: "include",
      body: JSON.stringify(request),
    },
    signal,
    fetch: options.fetch,
    silenceMs: options.silenceMs,
    rules: translationStreamRules,
    onEvent: translationEventReader((result) => {
      if (
        result.record_id !== request.record_id ||
        result.kind !== request.kind ||
        result.source !== request.source ||
        revisionOf(result.revision) !== revisionOf(request.translation_revision)
      ) {
        throw new Error(translationStreamTexts.stale);
      }
      onResult(result);
    }),
  });
  translationEnd(end, signal);
}
