/**
 * A card's own answer request: sent exactly once, when the question has
 * ended in a running session, unless the card was already answered when it
 * appeared, adopted an early answer, is an image card or holds HTML.
 * Aborted when the session ends or the card goes away.
 */
import { useEffect, useRef, useState } from "react";
import type { CopilotMode, QuestionSource, MessageRole } from "@/services/service-enums";
import { isHtmlQuestion, isImageCard, type SessionMessage } from "@/features/questions/session-message";
import { buildAnswerRequestBody, type AnswerStreamOptions } from "./answer-stream";
import { runCardAnswerStream } from "./card-answer-stream";

export interface CardAnswerRequestOptions {
  message: SessionMessage;
  recordId: number;
  mediaSource: QuestionSource;
  copilotMode: CopilotMode;
  sessionEnded: boolean;
  onAnswer(cardId: string, chunk: string): void;
  onAnswerEnd(cardId: string): void;
  onRoleChange(cardId: string, role: MessageRole): void;
  transport?: Pick<AnswerStreamOptions, "baseUrl" | "headers" | "fetch">;
}

export interface CardOwnError {
  text: string;
  code: number | null;
}

/** Whether a card asks for its answer now (given it has not asked before). */
export function shouldRequestAnswer(message: SessionMessage, sessionEnded: boolean, answeredOnArrival: boolean): boolean {
  return (
    !sessionEnded &&
    message.isQuestionEnd === true &&
    !answeredOnArrival &&
    message.skipAutoAnswerRequest !== true &&
    !isHtmlQuestion(message) &&
    !isImageCard(message)
  );
}

export function useCardAnswerRequest(options: CardAnswerRequestOptions): CardOwnError | null {
  const { message, sessionEnded } = options;
  const [ownError, setOwnError] = useState<CardOwnError | null>(null);
  const answeredOnArrival = useRef(message.isAnswerEnd === true);
  const sent = useRef(false);
  const controller = useRef<AbortController | null>(null);
  const received = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  const wanted = !sent.current && shouldRequestAnswer(message, sessionEnded, answeredOnArrival.current);

  useEffect(() => {
    if (!wanted || sent.current) return;
    sent.current = true;
    received.current = false;
    const abort = new AbortController();
    controller.current = abort;
    const o = latest.current;
    void runCardAnswerStream({
      cardId: o.message.messageId,
      body: buildAnswerRequestBody({
        question: o.message.question,
        sourceMode: o.mediaSource,
        recordId: o.recordId,
        copilotMode: o.copilotMode,
        switches: o.message,
      }),
      signal: abort.signal,
      onAnswer: (id, chunk) => {
        received.current = true;
        latest.current.onAnswer(id, chunk);
      },
      onAnswerEnd: (id) => {
        received.current = true;
        latest.current.onAnswerEnd(id);
      },
      onRoleChange: (id, role) => latest.current.onRoleChange(id, role),
      setOwnError: (text, code) => setOwnError({ text, code }),
      ...(o.transport ? { transport: o.transport } : {}),
    });
  }, [wanted]);

  // The card went away: stop its stream. A remount before anything arrived
  // (development double effects) asks again.
  useEffect(
    () => () => {
      controller.current?.abort();
      if (!received.current) sent.current = false;
    },
    [],
  );

  useEffect(() => {
    if (sessionEnded) controller.current?.abort();
  }, [sessionEnded]);

  return ownError;
}
