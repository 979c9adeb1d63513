// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SessionMessage } from "@/features/questions/session-message";
import { answerChunkToPatch, createAnswerChunkApplier, UnreadableAnswerChunk } from "./answer-chunk";
import { extractErrorCode, normalizeModelError } from "./answer-events";
import { StreamPatchQueue } from "./stream-patch";

function card(id: string, extra: Partial<SessionMessage> = {}): SessionMessage {
  return { messageId: id, question: "q", answer: "", created_at: 0, isQuestionEnd: true, ...extra };
}

describe("the stream patch queue", () => {
  let list: SessionMessage[];
  let applies: number;
  let queue: StreamPatchQueue;
  beforeEach(() => {
    vi.useFakeTimers();
    list = [card("a"), card("b", { toolTrace: { version: 1, tools: [{ tool: "calculator", status: "completed", events: [] }] } })];
    applies = 0;
    queue = new StreamPatchQueue((update) => {
      applies += 1;
      list = update(list);
    });
  });
  afterEach(() => vi.useRealTimers());

  it("coalesces the patches of all cards into one update at most every 80 ms", () => {
    queue.queueStreamPatch("a", { thinkContent: "th", isThinkEnd: false });
    vi.advanceTimersByTime(30);
    queue.queueStreamPatch("a", { answer: "Hel", isThinkEnd: true });
    queue.queueStreamPatch("b", { answer: "x" });
    vi.advanceTimersByTime(40);
    queue.queueStreamPatch("a", { answer: "lo" });
    expect(applies).toBe(0);
    vi.advanceTimersByTime(20);
    expect(applies).toBe(1);
    expect(list[0]).toMatchObject({ thinkContent: "th", answer: "Hello", isThinkEnd: true });
    expect(list[1]).toMatchObject({ answer: "x" });
    queue.queueStreamPatch("a", { answer: "!" });
    vi.advanceTimersByTime(79);
    expect(applies).toBe(1);
    vi.advanceTimersByTime(2);
    expect(applies).toBe(2);
    expect(list[0]!.answer).toBe("Hello!");
  });

  it("applies at once for final events, and skips cards that are gone", () => {
    queue.queueStreamPatch("a", { answer: "part" });
    queue.queueStreamPatch("gone", { answer: "lost" });
    queue.queueStreamPatch("a", { answer: " end", isAnswerEnd: true }, true);
    expect(applies).toBe(1);
    expect(list.map((c) => c.messageId)).toEqual(["a", "b"]);
    expect(list[0]).toMatchObject({ answer: "part end", isAnswerEnd: true });
    expect(queue.timerRunning).toBe(false);
  });

  it("merges tool payloads into the card's trace and keeps the trace when a merge yields nothing", () => {
    queue.queueStreamPatch("b", { toolTracePayload: { event: { stage: "searching", time: 1, tool: "web_search" } } });
    queue.queueStreamPatch("b", { toolTracePayload: { nonsense: true } });
    queue.flushStreamPatches();
    expect(list[1]!.toolTrace!.tools.map((t) => t.tool)).toEqual(["web_search", "calculator"]);
    const before = list[1];
    queue.queueStreamPatch("b", { toolTracePayload: "garbage" }, true);
    expect(list[1]).toBe(before);
  });

  it("sets an error with its code, and clear drops buffer and timer", () => {
    queue.queueStreamPatch("a", { answerError: "x", answerErrorCode: 5, isAnswerEnd: true }, true);
    expect(list[0]).toMatchObject({ answerError: "x", answerErrorCode: 5, isAnswerEnd: true });
    queue.queueStreamPatch("a", { answer: "late" });
    queue.clear();
    vi.advanceTimersByTime(200);
    expect(list[0]!.answer).toBe("");
  });
});

describe("answer chunks", () => {
  it("turn into patches, final pieces at once", () => {
    const cases: [Record<string, unknown>, unknown][] = [
      [{ type: "think", content: "t", is_end: false }, { patch: { thinkContent: "t", isThinkEnd: false }, immediate: false }],
      [{ type: "think", content: "", is_end: true }, { patch: { thinkContent: "", isThinkEnd: true, isThinkExpanded: false }, immediate: true }],
      [
        { type: "answer", content: "a", is_end: false, fast_response: true },
        { patch: { answer: "a", fastResponse: true, isThinkEnd: true, isThinkExpanded: false }, immediate: false },
      ],
      [{ type: "answer", content: "b", is_end: true }, { patch: { answer: "b", fastResponse: false, isThinkEnd: true, isThinkExpanded: false, isAnswerEnd: true }, immediate: true }],
      [{ type: "tool_event", payload: { p: 1 } }, { patch: { toolTracePayload: { p: 1 } }, immediate: false }],
      [{ type: "tool_result", payload: { p: 2 } }, { patch: { toolTracePayload: { p: 2 } }, immediate: true }],
      [{ type: "other" }, null],
    ];
    for (const [event, expected] of cases) expect(answerChunkToPatch(JSON.stringify(event))).toEqual(expected);
  });

  it("that cannot be read are logged and change nothing", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const queued = vi.fn();
    createAnswerChunkApplier(queued)("a", "{not json");
    expect(queued).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledWith("Failed to update the answer", expect.any(UnreadableAnswerChunk));
  });
});

describe("model errors", () => {
  it("come from error codes and final system messages; configuration leaks become the support message", () => {
    const cases: [unknown, string | null][] = [
      [{ code: 5, message: "x" }, "x"],
      [{ code: 5 }, "The model request failed. Please try again."],
      [{ code: "7", message: "y" }, "y"],
      [{ code: 0, message: "fine" }, null],
      [{ type: "system", content: "Quota exceeded", is_end: true }, "Quota exceeded"],
      [{ type: "system", content: "note", is_end: false }, null],
      [{ code: 1, message: "Azure OpenAI deployment gpt-x not found" }, "The AI service is not configured for this feature. Please contact support."],
      [{ type: "system", content: "azure: invalid API key", is_end: true }, "The AI service is not configured for this feature. Please contact support."],
      [{ type: "answer", content: "Azure deployment tips" }, null],
      ["text", null],
    ];
    for (const [event, text] of cases) expect(normalizeModelError(event), JSON.stringify(event)).toBe(text);
  });

  it("carry a positive code from the value, its response body or its content", () => {
    const cases: [unknown, number | null][] = [
      [{ code: 5 }, 5],
      [{ code: "42" }, 42],
      [{ code: -1, response: { data: { code: 1107 } } }, 1107],
      [{ content: { code: "9" } }, 9],
      [{ code: 1.5 }, null],
      [Object.assign(new Error("x"), { code: "ECONNRESET" }), null],
      [null, null],
    ];
    for (const [value, code] of cases) expect(extractErrorCode(value)).toBe(code);
  });
});
