/**
 * `applyAnswerChunk`: the page's `onAnswer` handler. A card hands over each
 * event it read as JSON text; this turns it into a stream patch of that card.
 */
import { i18n } from "@/i18n";
import { readAnswerEvent } from "./answer-events";
import type { StreamPatch } from "./stream-patch";

export interface ChunkPatch {
  patch: StreamPatch;
  immediate: boolean;
}

/** A chunk the page cannot read (not a JSON object, or an answer piece without text). */
export class UnreadableAnswerChunk extends Error {
  constructor() {
    super("unreadable answer chunk");
    this.name = "UnreadableAnswerChunk";
  }
}

/** The patch of one answer chunk, or null for a chunk of another type. Throws on a chunk that cannot be read. */
export function answerChunkToPatch(chunk: string): ChunkPatch | null {
  const event = readAnswerEvent(chunk);
  switch (event.kind) {
    case "think":
      return {
        patch: { thinkContent: event.content, isThinkEnd: event.isEnd, ...(event.isEnd ? { isThinkExpanded: false } : {}) },
        immediate: event.isEnd,
      };
    case "answer":
      return {
        patch: {
          answer: event.content,
          fastResponse: event.fastResponse,
          isThinkEnd: true,
          isThinkExpanded: false,
          ...(event.isEnd ? { isAnswerEnd: true } : {}),
        },
        immediate: event.isEnd,
      };
    case "tool":
      return { patch: { toolTracePayload: event.payload }, immediate: event.type === "tool_result" };
    case "invalid":
      throw new UnreadableAnswerChunk();
    case "error":
    case "other":
      return null;
  }
}

export type QueueStreamPatch = (id: string, patch: StreamPatch, immediate?: boolean) => void;

/** Builds the page's `applyAnswerChunk` over its patch queue. */
export function createAnswerChunkApplier(queueStreamPatch: QueueStreamPatch): (id: string, chunk: string) => void {
  return (id, chunk) => {
    try {
      const result = answerChunkToPatch(chunk);
      if (result) queueStreamPatch(id, result.patch, result.immediate);
    } catch (error) {
      console.error(i18n.t("interview.errors.messageUpdateFailed"), error);
    }
  };
}

/** The page's `onAnswerEnd`: the answer ended, shown at once. */
export function createAnswerEndHandler(queueStreamPatch: QueueStreamPatch): (id: string) => void {
  return (id) => queueStreamPatch(id, { isAnswerEnd: true }, true);
}
