import type { MessageRole } from "@/services/service-enums";
/**
 * Thin React adapters over the answer machinery for the session page: one
 * patch queue per page and one early-answer store per page. The options are
 * read through a reference, so the callbacks keep their identity while the
 * page's switches change.
 */
import { useEffect, useRef, useState } from "react";
import { createAnswerChunkApplier, createAnswerEndHandler } from "./answer-chunk";
import { PrefetchAnswers, type EarlyAnswer, type PrefetchSettings } from "./prefetch-answers";
import { StreamPatchQueue, type MessageListApply, type StreamPatch } from "./stream-patch";

export interface StreamPatchQueueApi {
  queueStreamPatch(id: string, patch: StreamPatch, immediate?: boolean): void;
  flushStreamPatches(): void;
  /** The page's `onAnswer` and `onAnswerEnd` card callbacks. */
  applyAnswerChunk(id: string, chunk: string): void;
  onAnswerEnd(id: string): void;
  /** The queue itself (its buffer; `clear` drops buffer and timer, as the page does at unmount). */
  queue: StreamPatchQueue;
}

/** The page's patch queue; buffer and timer are cleared when the page unmounts. */
export function useStreamPatchQueue(apply: MessageListApply): StreamPatchQueueApi {
  const applyRef = useRef(apply);
  applyRef.current = apply;
  const [api] = useState<StreamPatchQueueApi>(() => {
    const queue = new StreamPatchQueue((update) => applyRef.current(update));
    return {
      queue,
      queueStreamPatch: queue.queueStreamPatch,
      flushStreamPatches: queue.flushStreamPatches,
      applyAnswerChunk: createAnswerChunkApplier(queue.queueStreamPatch),
      onAnswerEnd: createAnswerEndHandler(queue.queueStreamPatch),
    };
  });
  useEffect(() => () => api.queue.clear(), [api]);
  return api;
}

export interface UsePrefetchAnswersOptions extends PrefetchSettings {
  apply: MessageListApply;
  onRoleChange(cardId: string, role: MessageRole): void;
  queueStreamPatch(id: string, patch: StreamPatch, immediate?: boolean): void;
  /** The code-interpreter switch: turning it on drops the early answers too. */
  codeInterpreter?: boolean;
  /** The page's early-answer store, when it keeps one itself. */
  store?: Map<string, EarlyAnswer>;
}

export interface PrefetchAnswersApi {
  startPrefetchAnswer(cardId: string, question: string): void;
  consumePrefetchAnswer(cardId: string, question: string): boolean;
  abortPrefetchAnswer(cardId: string): void;
  clearPrefetchAnswers(): void;
  store: Map<string, EarlyAnswer>;
}

/**
 * The page's early answers. Turning web search, the calculator or the code
 * interpreter on aborts them all; so do a source change and unmount.
 */
export function usePrefetchAnswers(options: UsePrefetchAnswersOptions): PrefetchAnswersApi {
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const [prefetch] = useState(
    () =>
      new PrefetchAnswers({
        apply: (update) => optionsRef.current.apply(update),
        onRoleChange: (id, role) => optionsRef.current.onRoleChange(id, role),
        queueStreamPatch: (id, patch, immediate) => optionsRef.current.queueStreamPatch(id, patch, immediate),
        settings: () => optionsRef.current,
        ...(options.store ? { store: options.store } : {}),
      }),
  );
  useEffect(() => {
    if (options.webSearch || options.calculator || options.codeInterpreter) prefetch.clearPrefetchAnswers();
  }, [options.webSearch, options.calculator, options.codeInterpreter, prefetch]);
  useEffect(() => prefetch.clearPrefetchAnswers(), [options.sourceMode, prefetch]);
  useEffect(() => () => prefetch.clearPrefetchAnswers(), [prefetch]);
  return {
    startPrefetchAnswer: prefetch.startPrefetchAnswer,
    consumePrefetchAnswer: prefetch.consumePrefetchAnswer,
    abortPrefetchAnswer: prefetch.abortPrefetchAnswer,
    clearPrefetchAnswers: prefetch.clearPrefetchAnswers,
    store: prefetch.store,
  };
}
