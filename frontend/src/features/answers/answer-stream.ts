/**
 * The answer request: POST `API_BASE_URL` + /copilot/question with the
 * region and session headers, read as server-sent events. One request per
 * call; nothing is retried, and a stream silent for the silence setting is
 * given up. The card and the early answers read the events their own way
 * (card-answer-stream.ts, prefetch-answers.ts); the image-answer and
 * diagnosis streams go through `streamAnswer` with their own paths.
 */
import { buildAuthHeaders, getAppConfig } from "@/services/api-client";
import { requestEventStream } from "@/services/event-stream";
import { CopilotMode, type QuestionSource } from "@/services/service-enums";
import type { QuestionToolSwitches } from "@/features/questions/session-message";

export const answerStreamPath = "/copilot/question";
export const eventStreamContentType = "text/event-stream";

/** Body of POST /copilot/question. */
export interface AnswerRequestBody {
  question: string;
  question_source: QuestionSource;
  record_id: number;
  copilot_mode: CopilotMode;
  enable_web_search: boolean;
  enable_calculator: boolean;
}

/** The two tool fields of an answer request: true only when the card's switch is true. */
export function questionToolOptions(card: Partial<QuestionToolSwitches>): Pick<AnswerRequestBody, "enable_web_search" | "enable_calculator"> {
  return { enable_web_search: card.enableWebSearch === true, enable_calculator: card.enableCalculator === true };
}

export function buildAnswerRequestBody(options: {
  question: string;
  sourceMode: QuestionSource;
  recordId: number;
  copilotMode?: CopilotMode;
  switches?: Partial<QuestionToolSwitches>;
}): AnswerRequestBody {
  return {
    question: options.question,
    question_source: options.sourceMode,
    record_id: options.recordId,
    copilot_mode: options.copilotMode ?? CopilotMode.CopilotModeVerbose,
    ...questionToolOptions(options.switches ?? {}),
  };
}

/** How a stream ended. */
export type AnswerStreamOutcome =
  /** The event stream closed normally. */
  | { kind: "closed" }
  /** The reply was no event stream; `body` is its JSON, or undefined when it could not be read as JSON. */
  | { kind: "reply"; status: number; ok: boolean; body: unknown }
  /** The caller aborted (or asked to stop from an event handler). */
  | { kind: "aborted" }
  /**
   * The connection failed, or the stream fell silent for the silence
   * setting (`error` is then a `StreamStalledError`); `opened` tells whether
   * the reply had come.
   */
  | { kind: "failed"; error: unknown; opened: boolean };

export interface AnswerStreamOptions {
  signal: AbortSignal;
  /** Each event's data text, in order. Return "stop" to end reading (the outcome is then "aborted"). */
  onData(data: string): void | "stop";
  /** Path under the base address (default: the answer stream, /copilot/question). */
  path?: string;
  /** Called once the reply was accepted as an event stream, before its first event. */
  onOpen?(): void;
  /** A reply that is not a success becomes a "reply" outcome even when it is labelled an event stream. */
  requireOk?: boolean;
  /** Defaults: the build's API base address, `buildAuthHeaders`, the page's fetch, the silence setting. */
  baseUrl?: string;
  headers?: () => Record<string, string>;
  fetch?: typeof fetch;
  silenceMs?: number;
}

/** The transport overrides a stream's callers pass on (tests; a second base address). */
export type AnswerStreamTransport = Pick<AnswerStreamOptions, "baseUrl" | "headers" | "fetch" | "silenceMs">;

async function jsonOf(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text()) as unknown;
  } catch {
    return undefined;
  }
}

/** Sends one answer request and reads it to its end (the event-stream reader's standard rules). Never rejects. */
export async function streamAnswer(body: AnswerRequestBody | Record<string, unknown>, options: AnswerStreamOptions): Promise<AnswerStreamOutcome> {
  const outcome = await requestEventStream({
    url: `${options.baseUrl ?? getAppConfig().API_BASE_URL}${options.path ?? answerStreamPath}`,
    init: {
      method: "POST",
      // No explicit content type: the service reads the body as JSON whatever it is labelled.
      headers: { ...(options.headers ?? buildAuthHeaders)(), accept: eventStreamContentType },
      body: JSON.stringify(body),
      credentials: "include",
    },
    signal: options.signal,
    fetch: options.fetch,
    silenceMs: options.silenceMs,
    accept(response) {
      const type = response.headers.get("content-type") ?? "";
      return type.toLowerCase().startsWith(eventStreamContentType) && (response.ok || !options.requireOk);
    },
    onOpen: () => options.onOpen?.(),
    onEvent: (event) => options.onData(event.data),
  });
  switch (outcome.kind) {
    case "ended":
      return { kind: "closed" };
    case "reply":
      return { kind: "reply", status: outcome.response.status, ok: outcome.response.ok, body: await jsonOf(outcome.response) };
    case "stopped":
    case "aborted":
      return { kind: "aborted" };
    case "stalled":
    case "failed":
      return { kind: "failed", error: outcome.error, opened: outcome.opened };
    case "too-large":
      // No limit is set on answer streams.
      return { kind: "failed", error: new Error("event too large"), opened: true };
  }
}
