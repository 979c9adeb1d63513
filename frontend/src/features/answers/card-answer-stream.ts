/**
 * How a card reads its own answer stream: events become answer chunks for
 * the page, errors become the card's own error text, and an answer that is
 * exactly "no" (the speech was no question for the candidate) turns the
 * card into a candidate card.
 */
import { i18n } from "@/i18n";
import { displayErrorMessageOr, isConnectionFailure } from "@/services/error-messages";
import { MessageRole } from "@/services/service-enums";
import { extractErrorCode, normalizeModelError, parseAnswerEventData, streamTextForLog } from "./answer-events";
import { streamAnswer, type AnswerRequestBody, type AnswerStreamOptions } from "./answer-stream";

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
  transport?: Pick<AnswerStreamOptions, "baseUrl" | "headers" | "fetch">;
}

/**
 * The text of an answer stream's transport failure. A stream that had opened
 * and then broke off says so (the browser's own words, such as "network
 * error", tell a user nothing); an unreachable service says that, rather
 * than "Failed to fetch" or "Load failed".
 */
export function streamFailureText(error: unknown, opened: boolean): string {
  if (opened) return i18n.t("error.client.answerStreamInterrupted");
  if (isConnectionFailure(error)) return displayErrorMessageOr(error, String(error));
  if (error instanceof Error) return error.message || String(error);
  return String(error);
}

/** Runs one card's answer request to its end; nothing is retried. */
export async function runCardAnswerStream(options: CardAnswerStreamOptions): Promise<void> {
  const { cardId } = options;
  let answer = "";
  let failed = false;
  let opened = false;

  const outcome = await streamAnswer(options.body, {
    ...options.transport,
    signal: options.signal,
    onOpen() {
      opened = true;
    },
    onData(data) {
      const event = parseAnswerEventData(data);
      if (!event) {
        console.warn(i18n.t("interview.detail.parseSSEError"), streamTextForLog(data));
        return;
      }
      const error = normalizeModelError(event);
      if (error !== null) {
        failed = true;
        options.setOwnError(error, extractErrorCode(event));
        options.onAnswerEnd(cardId);
        return "stop";
      }
      switch (event.type) {
        case "think":
          options.onAnswer(cardId, JSON.stringify({ type: "think", content: event.content, is_end: event.is_end }));
          break;
        case "answer":
          if (typeof event.content !== "string") {
            console.warn(i18n.t("interview.detail.parseSSEError"), streamTextForLog(data));
            break;
          }
          answer += event.content;
          options.onAnswer(cardId, JSON.stringify({ type: "answer", fast_response: event.fast_response, content: event.content, is_end: event.is_end }));
          break;
        case "tool_event":
        case "tool_result":
          options.onAnswer(cardId, JSON.stringify({ type: event.type, payload: event.payload, is_end: event.is_end }));
          break;
        default:
          break;
      }
      return undefined;
    },
  });

  if (failed) return;
  switch (outcome.kind) {
    case "aborted":
      return;
    case "reply": {
      const body = outcome.body as { code?: unknown; message?: unknown } | undefined;
      if (body === undefined || body === null || typeof body !== "object") {
        options.setOwnError(i18n.t("interfaceText.requestFailed"), null);
      } else if (body.code) {
        const message = typeof body.message === "string" && body.message !== "" ? body.message : i18n.t("interfaceText.unexpectedError");
        options.setOwnError(message, extractErrorCode(body));
      } else if (!outcome.ok) {
        options.setOwnError(i18n.t("interfaceText.requestFailed"), null);
      }
      options.onAnswerEnd(cardId);
      return;
    }
    case "failed":
      options.setOwnError(streamFailureText(outcome.error, opened), extractErrorCode(outcome.error));
      options.onAnswerEnd(cardId);
      return;
    case "closed":
      options.onAnswerEnd(cardId);
      if (answer === notAQuestionAnswer) options.onRoleChange(cardId, MessageRole.MessageRoleCandidate);
      return;
  }
}
