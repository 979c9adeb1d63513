/**
 * The translation stream: POST /copilot/translate answers server-sent events
 * ("delta" while the translation grows, "done" at the end, "error"), each
 * carrying a translation result. Results are checked against the request so
 * a late or foreign result can never be shown for another text.
 */
import { getAppConfig } from "@/config/app-config";
import { z } from "@/lib/schema";
import { buildAuthHeaders } from "@/services/api-client";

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

function parseFrame(frame: string): { event: string; data: string } | null {
  let event = "";
  const data: string[] = [];
  for (const line of frame.split("\n")) {
    if (line.startsWith("event:") && event === "") event = line.slice("event:".length).trim();
    else if (line.startsWith("data:")) data.push(line.slice("data:".length).replace(/^\s+/, ""));
  }
  if (data.length === 0) return null;
  return { event, data: data.join("\n") };
}

/**
 * Reads a translation reply: every "delta" and the "done" result go to
 * `onResult` (complete false, then true). One UTF-8 decoder reads the whole
 * body in streaming mode, so a character split across chunks is decoded
 * whole. Rejects on a refusal, an "error" event, a bad result, an oversized
 * frame or a body that ends before "done"; an abort rejects with the abort.
 */
export async function readTranslationStream(
  response: Response,
  onResult: (result: TranslationResult) => void,
  signal?: AbortSignal,
): Promise<void> {
  const type = response.headers.get("content-type") ?? "";
  if (!response.ok || !type.includes("text/event-stream") || !response.body) throw new Error(translationStreamTexts.unavailable);
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  const onAbort = () => void reader.cancel().catch(() => {});
  signal?.addEventListener("abort", onAbort);
  let buffer = "";
  try {
    for (;;) {
      signal?.throwIfAborted();
      const { value, done } = await reader.read();
      signal?.throwIfAborted();
      buffer += done ? decoder.decode() : decoder.decode(value, { stream: true });
      buffer = buffer.replace(/\r\n/g, "\n");
      let end: number;
      while ((end = buffer.indexOf("\n\n")) >= 0) {
        const frame = parseFrame(buffer.slice(0, end));
        buffer = buffer.slice(end + 2);
        if (frame === null) continue;
        const data = JSON.parse(frame.data) as Record<string, unknown>;
        if (frame.event === "error") {
          throw new Error(typeof data?.message === "string" && data.message ? data.message : translationStreamTexts.failed);
        }
        if (frame.event !== "delta" && frame.event !== "done") continue;
        if (!isTranslationResult(data?.translation)) throw new Error(translationStreamTexts.invalidResult);
        const complete = frame.event === "done";
        onResult({ ...data.translation, complete });
        if (complete) return;
      }
      if (buffer.length > maxTranslationFrameChars) throw new Error(translationStreamTexts.frameTooLarge);
      if (done) throw new Error(translationStreamTexts.interrupted);
    }
  } finally {
    signal?.removeEventListener("abort", onAbort);
    reader.releaseLock();
  }
}

export interface TranslationRequestOptions {
  fetch?: typeof fetch;
  baseUrl?: string;
}

/**
 * Requests one translation and hands on every result; a result for another
 * record, kind, source or revision fails the request as stale.
 */
export async function requestTranslation(
  request: TranslationRequest,
  signal: AbortSignal,
  onResult: (result: TranslationResult) => void,
  options: TranslationRequestOptions = {},
): Promise<void> {
  const response = await (options.fetch ?? fetch)(`${options.baseUrl ?? getAppConfig().API_BASE_URL}/copilot/translate`, {
    method: "POST",
    headers: { ...buildAuthHeaders(), "Content-Type": "application/json", Accept: "text/event-stream" },
    credentials: "include",
    body: JSON.stringify(request),
    signal,
  });
  await readTranslationStream(
    response,
    (result) => {
      if (
        result.record_id !== request.record_id ||
        result.kind !== request.kind ||
        result.source !== request.source ||
        revisionOf(result.revision) !== revisionOf(request.translation_revision)
      ) {
        throw new Error(translationStreamTexts.stale);
      }
      onResult(result);
    },
    signal,
  );
}
