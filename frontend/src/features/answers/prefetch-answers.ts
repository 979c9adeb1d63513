/**
 * Early answers: when the recogniser marks a growing sentence as stable, an
 * answer is requested before the question ends. When the question then ends
 * with the same letters and digits, the card adopts what the early answer
 * has so far and receives the rest as it streams; otherwise the early answer
 * is dropped and the card asks for its own.
 */
import { QuestionSource, CopilotMode, type QuestionSource as QuestionSourceMode, MessageRole } from "@/services/service-enums";
import { updateCard, type SessionMessage } from "@/features/questions/session-message";
import { codePointLength, normalizeForEcho, sameNormalizedText } from "@/features/questions/text-measures";
import { extractErrorCode, normalizeModelError, readAnswerEvent } from "./answer-events";
import { buildAnswerRequestBody, streamAnswer, type AnswerStreamTransport } from "./answer-stream";
import { notAQuestionAnswer, streamFailureText } from "./card-answer-stream";
import type { QueueStreamPatch } from "./answer-chunk";
import type { MessageListApply, StreamPatch } from "./stream-patch";

export interface EarlyAnswer {
  question: string;
  controller: AbortController;
  answer: string;
  thinkContent: string;
  isThinkEnd?: boolean;
  isAnswerEnd: boolean;
  fastResponse: boolean;
  answerError?: string;
  answerErrorCode?: number;
  /** Adopted by its card: further changes are forwarded to it. */
  consumed: boolean;
}

export interface PrefetchSettings {
  webSearch: boolean;
  calculator: boolean;
  sourceMode: QuestionSourceMode;
  recordId: number;
  copilotMode?: CopilotMode;
  writtenTest: boolean;
}

export interface PrefetchAnswersOptions {
  apply: MessageListApply;
  onRoleChange(cardId: string, role: MessageRole): void;
  queueStreamPatch: QueueStreamPatch;
  /** Read at every start and adoption (the switches change during a session). */
  settings(): PrefetchSettings;
  /** The early answers by card id; the page may hand in its own store. */
  store?: Map<string, EarlyAnswer>;
  transport?: AnswerStreamTransport;
}

export const earlyAnswerMinimumChars = 4;

export class PrefetchAnswers {
  readonly store: Map<string, EarlyAnswer>;

  constructor(private readonly options: PrefetchAnswersOptions) {
    this.store = options.store ?? new Map();
  }

  /** Starts an early answer for a card, unless one exists or the session does not allow it. */
  startPrefetchAnswer = (cardId: string, question: string): void => {
    const settings = this.options.settings();
    if (settings.writtenTest || settings.webSearch || settings.calculator) return;
    if (settings.sourceMode !== QuestionSource.QuestionSourceSystemVolume) return;
    if (codePointLength(normalizeForEcho(question)) < earlyAnswerMinimumChars) return;
    if (this.store.has(cardId)) return;

    const entry: EarlyAnswer = {
      question,
      controller: new AbortController(),
      answer: "",
      thinkContent: "",
      isAnswerEnd: false,
      fastResponse: false,
      consumed: false,
    };
    this.store.set(cardId, entry);
    void this.run(cardId, entry, settings);
  };

  private forward(cardId: string, entry: EarlyAnswer, patch: StreamPatch, immediate: boolean): void {
    if (!entry.consumed) return;
    this.options.queueStreamPatch(cardId, patch, immediate);
  }

  private noAnswerTurnsCandidate(cardId: string, entry: EarlyAnswer): void {
    if (entry.consumed && entry.isAnswerEnd && entry.answer === notAQuestionAnswer) this.options.onRoleChange(cardId, MessageRole.MessageRoleCandidate);
  }

  private fail(cardId: string, entry: EarlyAnswer, message: string, code: number | null): void {
    entry.answerError = message;
    if (code !== null) entry.answerErrorCode = code;
    entry.isThinkEnd = true;
    entry.isAnswerEnd = true;
    this.forward(cardId, entry, { answerError: message, ...(code !== null ? { answerErrorCode: code } : {}), isThinkEnd: true, isAnswerEnd: true }, true);
  }

  private async run(cardId: string, entry: EarlyAnswer, settings: PrefetchSettings): Promise<void> {
    const body = buildAnswerRequestBody({
      question: entry.question,
      sourceMode: settings.sourceMode,
      recordId: settings.recordId,
      copilotMode: settings.copilotMode ?? CopilotMode.CopilotModeVerbose,
      switches: { enableWebSearch: false, enableCalculator: false },
    });
    const outcome = await streamAnswer(body, {
      ...this.options.transport,
      signal: entry.controller.signal,
      onData: (data) => {
        const event = readAnswerEvent(data);
        if (event.kind === "error") {
          this.fail(cardId, entry, event.message, event.code);
          return "stop";
        }
        if (event.kind === "think") {
          entry.thinkContent += event.content;
          entry.isThinkEnd = event.isEnd;
          this.forward(cardId, entry, { thinkContent: event.content, isThinkEnd: entry.isThinkEnd, ...(entry.isThinkEnd ? { isThinkExpanded: false } : {}) }, entry.isThinkEnd);
        } else if (event.kind === "answer") {
          entry.answer += event.content;
          entry.fastResponse = event.fastResponse;
          entry.isThinkEnd = true;
          if (event.isEnd) entry.isAnswerEnd = true;
          this.forward(
            cardId,
            entry,
            { answer: event.content, fastResponse: entry.fastResponse, isThinkEnd: true, isThinkExpanded: false, ...(entry.isAnswerEnd ? { isAnswerEnd: true } : {}) },
            entry.isAnswerEnd,
          );
          this.noAnswerTurnsCandidate(cardId, entry);
        }
        return undefined;
      },
    });

    switch (outcome.kind) {
      case "aborted":
        return;
      case "closed":
        if (this.store.get(cardId) !== entry || entry.answerError !== undefined) return;
        if (!entry.isAnswerEnd) {
          entry.isAnswerEnd = true;
          this.forward(cardId, entry, { isAnswerEnd: true }, true);
          this.noAnswerTurnsCandidate(cardId, entry);
        }
        return;
      case "reply": {
        const message = normalizeModelError(outcome.body);
        if (message !== null) this.failAndForget(cardId, entry, message, extractErrorCode(outcome.body));
        else if (!outcome.ok) this.failAndForget(cardId, entry, `Request failed (${outcome.status})`, null);
        else if (this.store.get(cardId) === entry && !entry.isAnswerEnd) {
          entry.isAnswerEnd = true;
          this.forward(cardId, entry, { isAnswerEnd: true }, true);
        }
        return;
      }
      case "failed": {
        this.failAndForget(cardId, entry, streamFailureText(outcome.error, outcome.opened), extractErrorCode(outcome.error));
        return;
      }
    }
  }

  private failAndForget(cardId: string, entry: EarlyAnswer, message: string, code: number | null): void {
    this.fail(cardId, entry, message, code);
    if (this.store.get(cardId) === entry) this.store.delete(cardId);
  }

  /**
   * Called when the card's question ended: adopts the early answer when it
   * answers this text and has something to give; otherwise drops it.
   */
  consumePrefetchAnswer = (cardId: string, finalQuestion: string): boolean => {
    const entry = this.store.get(cardId);
    if (!entry) return false;
    const settings = this.options.settings();
    const produced = entry.answer !== "" || entry.thinkContent !== "" || entry.isAnswerEnd;
    const discard =
      settings.webSearch ||
      settings.calculator ||
      !sameNormalizedText(finalQuestion, entry.question) ||
      entry.controller.signal.aborted ||
      entry.answerError !== undefined ||
      (entry.isAnswerEnd && entry.answer.trim() === "") ||
      !produced;
    if (discard) {
      this.abortPrefetchAnswer(cardId);
      return false;
    }
    entry.consumed = true;
    this.options.apply((list) =>
      updateCard(list, cardId, (card): SessionMessage => ({
        ...card,
        skipAutoAnswerRequest: true,
        fastResponse: entry.fastResponse,
        ...(entry.thinkContent ? { thinkContent: entry.thinkContent } : {}),
        ...(entry.isThinkEnd !== undefined ? { isThinkEnd: entry.isThinkEnd, ...(entry.isThinkEnd ? { isThinkExpanded: false } : {}) } : {}),
        ...(entry.answer ? { answer: entry.answer } : {}),
        ...(entry.isAnswerEnd ? { isAnswerEnd: true } : {}),
      })),
    );
    this.noAnswerTurnsCandidate(cardId, entry);
    return true;
  };

  abortPrefetchAnswer = (cardId: string): void => {
    const entry = this.store.get(cardId);
    if (!entry) return;
    entry.controller.abort();
    this.store.delete(cardId);
  };

  /** Aborts and forgets every early answer (tool switches turned on, source change, finish, unmount). */
  clearPrefetchAnswers = (): void => {
    for (const entry of this.store.values()) entry.controller.abort();
    this.store.clear();
  };
}
