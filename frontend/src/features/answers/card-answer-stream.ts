/**
 * How a card reads its own answer stream: events become answer chunks for
 * the page, errors become the card's own error text, and an answer that is
 * exactly "no" (the speech was no question for the candidate) turns the
 * card into a candidate card.
 */
import { i18n } from "@/i18n";
import { displayErrorMessageOr, isConnectionFailure } from "@/services/error-messages";
import { MessageRole } from "@/services/service-enums";
import { StreamStalledError } from "@/services/event-stream";
import { z } from "@/lib/schema";
import { extractErrorCode, readAnswerEvent, streamTextForLog } from "./answer-events";
import { streamAnswer, type AnswerRequestBody, type AnswerStreamTransport } from "./answer-stream";

/** The answer the service gives when the speech was not a question for the candidate. */
export const notAQuestionAnswer = "no";

export interface CardAnswerStreamOptions {
  cardId: string;
  body: AnswerRequestBody;
  signal: AbortSignal;
  onAnswer(cardId: string, chunk: string): void;
  onAnswerEnd(cardId: string): void;
  onRoleChange(cardId: string, role: MessageRole): void;
  /** The card's own error (shown when the card has no `answerError`). */
  setOwnError(text: string, code: number | null): void;
  /** Transport overrides (tests; a second base address). */
  transport?: AnswerStreamTransport;
}

/**
 * The text of an answer stream's transport failure. A stream that had opened
 * and then broke off, or that fell silent, says so (the browser's own words,
 * such as "network error", tell a user nothing); an unreachable service says
 * that, rather than "Failed to fetch" or "Load failed".
 */
export function streamFailureText(error: unknown, opened: boolean): string {
  if (opened || error instanceof StreamStalledError) return i18n.t("error.client.answerStreamInterrupted");
  if (isConnectionFailure(error)) return displayErrorMessageOr(error, String(error));
  if (error instanceof Error) return error.message || String(error);
  return String(error);
}

/** A reply that is no event stream: a JSON object {code, message}. */
const replyBody = z.looseObject({ code: z.unknown().optional(), message: z.string().min(1).optional().catch(undefined) });

/** Runs one card's answer request to its end; nothing is retried. */
export async function runCardAnswerStream(options: CardAnswerStreamOptions): Promise<void> {
  const { cardId } = options;
  let answer = "";
  let failed = false;

  const outcome = await streamAnswer(options.body, {
    ...options.transport,
    signal: options.signal,
    onData(data) {
      const event = readAnswerEvent(data);
      switch (event.kind) {
        case "invalid":
          console.warn(i18n.t("interview.detail.parseSSEError"), streamTextForLog(data));
          return undefined;
        case "error":
          failed = true;
          options.setOwnError(event.message, event.code);
          options.onAnswerEnd(cardId);
          return "stop";
        case "think":
          options.onAnswer(cardId, JSON.stringify({ type: "think", content: event.content, is_end: event.isEnd }));
          return undefined;
        case "answer":
          answer += event.content;
          options.onAnswer(cardId, JSON.stringify({ type: "answer", fast_response: event.fastResponse, content: event.content, is_end: event.isEnd }));
          return undefined;
        case "tool":
          options.onAnswer(cardId, JSON.stringify({ type: event.type, payload: event.payload, is_end: event.isEnd }));
          return undefined;
        case "other":
          return undefined;
      }
    },
  });

  if (failed) return;
  switch (outcome.kind) {
    case "aborted":
      return;
    case "reply": {
      const body = replyBody.safeParse(outcome.body);
      if (!body.success) {
        options.setOwnError(i18n.t("interfaceText.requestFailed"), null);
      } else if (body.data.code) {
        options.setOwnError(body.data.message ?? i18n.t("interfaceText.unexpectedError"), extractErrorCode(body.data));
      } else if (!outcome.ok) {
        options.setOwnError(i18n.t("interfaceText.requestFailed"), null);
      }
      options.onAnswerEnd(cardId);
      return;
    }
    case "failed":
      options.setOwnError(streamFailureText(outcome.error, outcome.opened), extractErrorCode(outcome.error));
      options.onAnswerEnd(cardId);
      return;
    case "closed":
      options.onAnswerEnd(cardId);
      if (answer === notAQuestionAnswer) options.onRoleChange(cardId, MessageRole.MessageRoleCandidate);
      return;
  }
}
