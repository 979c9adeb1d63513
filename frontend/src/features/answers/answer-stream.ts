/**
 * The answer request: POST `API_BASE_URL` + /copilot/question with the
 * region and session headers, read as server-sent events. One request per
 * call; nothing is retried. The card and the early answers read the events
 * their own way (answer-card-stream.ts, prefetch-answers.ts).
 */
import { fetchEventSource, type EventSourceMessage } from "@microsoft/fetch-event-source";
import { buildAuthHeaders, getAppConfig } from "@/services/api-client";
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
  /** The connection failed. */
  | { kind: "failed"; error: unknown };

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
  /** Defaults: the build's API base address, `buildAuthHeaders`, the page's fetch. */
  baseUrl?: string;
  headers?: () => Record<string, string>;
  fetch?: typeof fetch;
}

class ReplyNotStream extends Error {
  constructor(readonly outcome: Extract<AnswerStreamOutcome, { kind: "reply" }>) {
    super("reply is not an event stream");
  }
}

/** Sends one answer request and reads it to its end. Never rejects. */
export async function streamAnswer(body: AnswerRequestBody | Record<string, unknown>, options: AnswerStreamOptions): Promise<AnswerStreamOutcome> {
  const stopper = new AbortController();
  const abort = () => stopper.abort();
  if (options.signal.aborted) return { kind: "aborted" };
  options.signal.addEventListener("abort", abort, { once: true });
  let failure: unknown = null;
  let reply: Extract<AnswerStreamOutcome, { kind: "reply" }> | null = null;
  try {
    await fetchEventSource(`${options.baseUrl ?? getAppConfig().API_BASE_URL}${options.path ?? answerStreamPath}`, {
      method: "POST",
      // No explicit content type: the service reads the body as JSON whatever it is labelled.
      headers: { ...(options.headers ?? buildAuthHeaders)(), accept: eventStreamContentType },
      body: JSON.stringify(body),
      credentials: "include",
      signal: stopper.signal,
      // The answer keeps streaming while the window is hidden.
      openWhenHidden: true,
      ...(options.fetch ? { fetch: options.fetch } : {}),
      async onopen(response) {
        const type = response.headers.get("content-type") ?? "";
        if (type.toLowerCase().startsWith(eventStreamContentType) && (response.ok || !options.requireOk)) {
          options.onOpen?.();
          return;
        }
        let parsed: unknown;
        try {
          parsed = JSON.parse(await response.text());
        } catch {
          parsed = undefined;
        }
        throw new ReplyNotStream({ kind: "reply", status: response.status, ok: response.ok, body: parsed });
      },
      onmessage(message: EventSourceMessage) {
        if (stopper.signal.aborted) return;
        if (options.onData(message.data) === "stop") stopper.abort();
      },
      onerror(error: unknown) {
        // Throwing ends the request: answers are never retried.
        throw error;
      },
    });
  } catch (error) {
    if (error instanceof ReplyNotStream) reply = error.outcome;
    else failure = error;
  } finally {
    options.signal.removeEventListener("abort", abort);
  }
  if (reply) return reply;
  if (stopper.signal.aborted) return { kind: "aborted" };
  if (failure !== null) return { kind: "failed", error: failure };
  return { kind: "closed" };
}
