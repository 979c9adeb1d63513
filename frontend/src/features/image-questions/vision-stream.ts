/**
 * The image-question stream: POST `API_BASE_URL` + /copilot/vision read as
 * server-sent events (the answer stream's reader with another path), ending
 * with the data "[DONE]". Events become stream patches of one card; the
 * read-aloud hooks hear the answer pieces and the end.
 */
import { extractErrorCode, readAnswerEvent, streamDoneMarker, streamTextForLog } from "@/features/answers/answer-events";
import { streamAnswer, type AnswerStreamTransport } from "@/features/answers/answer-stream";
import type { StreamPatch } from "@/features/answers/stream-patch";
import { i18n } from "@/i18n";
import { z } from "@/lib/schema";

export const visionStreamPath = "/copilot/vision";
export const unknownErrorText = "An unknown error occurred.";

/** The page's AI tool switches. */
export interface VisionToolSwitches {
  deepThink: boolean;
  webSearch: boolean;
  calculator: boolean;
  codeInterpreter: boolean;
  imageProcess: boolean;
}

export const allToolsOff: VisionToolSwitches = { deepThink: false, webSearch: false, calculator: false, codeInterpreter: false, imageProcess: false };

export type VisionToolOptions = {
  deep_think: boolean;
  enable_web_search: boolean;
  enable_calculator: boolean;
  enable_image_process: boolean;
  enable_code_interpreter?: true;
};

/** The tool fields of an image question (the code interpreter implies deep thinking and rules out the calculator). */
export function visionToolOptions(s: VisionToolSwitches): VisionToolOptions {
  return {
    deep_think: s.deepThink || s.codeInterpreter,
    enable_web_search: s.webSearch,
    enable_calculator: s.calculator && !s.codeInterpreter,
    enable_image_process: s.imageProcess && !s.webSearch,
    ...(s.codeInterpreter ? { enable_code_interpreter: true as const } : {}),
  };
}

export type VisionRequestBody = VisionToolOptions & {
  record_id: number;
  image_urls: string[];
};

export function buildVisionRequestBody(recordId: number, imageUrls: readonly string[], switches: VisionToolSwitches): VisionRequestBody {
  return { record_id: recordId, image_urls: [...imageUrls], ...visionToolOptions(switches) };
}

/** What the reader tells the read-aloud side. */
export interface VisionSpeechHooks {
  /** A non-empty answer piece. */
  chunk(text: string): void;
  /** The closing answer piece arrived. */
  answerEnded(): void;
  /** "[DONE]" arrived, or the stream closed normally without it. */
  done(): void;
  /** An error: reading aloud stops. */
  stop(): void;
}

export type VisionStreamResult =
  | { kind: "closed" }
  | { kind: "refused"; message: string }
  | { kind: "failed"; error: unknown }
  | { kind: "aborted" };

export interface VisionStreamOptions {
  cardId: string;
  body: VisionRequestBody;
  /** The request's own controller (aborted when the gate closes or the page leaves). */
  controller: AbortController;
  /** The gate's signal: once aborted, nothing more touches the card. */
  gateSignal: AbortSignal;
  queueStreamPatch(id: string, patch: StreamPatch, immediate?: boolean): void;
  speech: VisionSpeechHooks;
  transport?: AnswerStreamTransport;
  log?: (message: string, ...details: unknown[]) => void;
}

/** A reply that is no event stream: a JSON object {code, message}. */
const replyBody = z.looseObject({ code: z.unknown().optional(), message: z.string().min(1).optional().catch(undefined) });

function errorPatch(message: string, code: number | null): StreamPatch {
  return { answerError: message, ...(code !== null ? { answerErrorCode: code } : {}), isThinkEnd: true, isThinkExpanded: false, isAnswerEnd: true };
}

/** Opens the stream and applies its events to the card until it ends. Never rejects. */
export async function runVisionStream(o: VisionStreamOptions): Promise<VisionStreamResult> {
  const log = o.log ?? ((message: string, ...details: unknown[]) => console.warn(message, ...details));
  const queue = o.queueStreamPatch;
  const id = o.cardId;
  let done = false;
  // An error event stopped the reading aloud.
  let errored = false;

  const outcome = await streamAnswer(o.body, {
    ...o.transport,
    path: visionStreamPath,
    requireOk: true,
    signal: o.controller.signal,
    onOpen() {
      if (!o.gateSignal.aborted) queue(id, { visionProgressStage: "aiThinking" }, true);
    },
    onData(data) {
      if (o.gateSignal.aborted) return "stop";
      if (data.trim() === streamDoneMarker) {
        done = true;
        o.speech.done();
        return "stop";
      }
      const event = readAnswerEvent(data);
      switch (event.kind) {
        case "invalid":
          log(i18n.t("interview.detail.parseSSEError"), streamTextForLog(data));
          return undefined;
        case "error":
          errored = true;
          o.speech.stop();
          queue(id, errorPatch(event.message, event.code), true);
          return undefined;
        case "think":
          queue(id, { thinkContent: event.content, isThinkEnd: event.isEnd, ...(event.isEnd ? { isThinkExpanded: false } : {}) }, event.isEnd);
          return undefined;
        case "answer":
          queue(id, { answer: event.content, isThinkEnd: true, isThinkExpanded: false, ...(event.isEnd ? { isAnswerEnd: true } : {}) }, event.isEnd);
          if (event.content !== "") o.speech.chunk(event.content);
          if (event.isEnd) o.speech.answerEnded();
          return undefined;
        case "tool":
          queue(id, { toolTracePayload: event.payload }, event.type === "tool_result");
          return undefined;
        case "other":
          return undefined;
      }
    },
  });

  if (o.gateSignal.aborted) return { kind: "aborted" };
  const close = () => queue(id, { isThinkEnd: true, isThinkExpanded: false, isAnswerEnd: true }, true);

  switch (outcome.kind) {
    case "reply": {
      const body = outcome.body;
      const reply = replyBody.safeParse(body);
      let message: string | null = null;
      let code: number | null = null;
      if (!outcome.ok) {
        code = extractErrorCode(body);
        message = reply.success && reply.data.code !== undefined && reply.data.message !== undefined ? reply.data.message : `Request failed (${outcome.status})`;
      } else if (body === undefined) {
        message = i18n.t("interfaceText.requestFailed");
      } else if (reply.success && reply.data.code !== undefined && reply.data.code !== 0 && reply.data.code !== "0") {
        code = extractErrorCode(body);
        message = reply.data.message ?? unknownErrorText;
      }
      if (message === null) {
        close();
        return { kind: "closed" };
      }
      o.speech.stop();
      queue(id, errorPatch(message, code), true);
      o.controller.abort();
      return { kind: "refused", message };
    }
    case "failed": {
      log("image question stream failed", outcome.error);
      o.speech.stop();
      if (o.controller.signal.aborted) return { kind: "aborted" };
      queue(id, errorPatch(i18n.t("interfaceText.visionUnavailable"), extractErrorCode(outcome.error)), true);
      o.controller.abort();
      return { kind: "failed", error: outcome.error };
    }
    case "aborted":
      if (!done) return { kind: "aborted" };
      close();
      return { kind: "closed" };
    case "closed":
      // A stream that closes normally ends its reading aloud as "[DONE]" does,
      // also when its last line was "[DONE]" without the blank line that
      // would have made it an event (unless an error event stopped it).
      if (!errored) o.speech.done();
      close();
      return { kind: "closed" };
  }
}
