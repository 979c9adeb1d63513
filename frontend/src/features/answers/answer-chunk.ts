/**
 * `applyAnswerChunk`: the page's `onAnswer` handler. A card hands over each
 * event it read as JSON text; this turns it into a stream patch of that card.
 */
import { i18n } from "@/i18n";
import type { StreamPatch } from "./stream-patch";

export interface ChunkPatch {
  patch: StreamPatch;
  immediate: boolean;
}

/** The patch of one answer chunk, or null for a chunk of another type. Throws on text that is not JSON. */
export function answerChunkToPatch(chunk: string): ChunkPatch | null {
  const event = JSON.parse(chunk) as Record<string, unknown>;
  const isEnd = event.is_end === true;
  switch (event.type) {
    case "think":
      return {
        patch: { thinkContent: String(event.content ?? ""), isThinkEnd: isEnd, ...(isEnd ? { isThinkExpanded: false } : {}) },
        immediate: isEnd,
      };
    case "answer":
      return {
        patch: {
          answer: String(event.content ?? ""),
          fastResponse: event.fast_response === true,
          isThinkEnd: true,
          isThinkExpanded: false,
          ...(isEnd ? { isAnswerEnd: true } : {}),
        },
        immediate: isEnd,
      };
    case "tool_event":
    case "tool_result":
      return { patch: { toolTracePayload: event.payload }, immediate: event.type === "tool_result" };
    default:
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
