// @vitest-environment jsdom
// The answer stream as cards and early answers read it, against the stand-in
// service over real HTTP and server-sent events.
import { afterEach, describe, expect, it, vi } from "vitest";
import { resetAuthTokenStoreForTests, saveAuthToken } from "@/services/auth-token-store";
import type { SessionMessage } from "@/features/questions/session-message";
import { createAnswerChunkApplier, createAnswerEndHandler } from "./answer-chunk";
import { buildAnswerRequestBody, streamAnswer } from "./answer-stream";
import { runCardAnswerStream } from "./card-answer-stream";
import { PrefetchAnswers, type PrefetchAnswersOptions, type PrefetchSettings } from "./prefetch-answers";
import { StreamPatchQueue } from "./stream-patch";
import { standinForFile, waitUntil } from "./testing/standin-process";

const standin = standinForFile(async (running) => {
  await running.control("PUT", "/copilot/question/settings", { pieceDelayMs: 1 });
  await saveAuthToken(await running.signIn());
});
afterEach(() => resetAuthTokenStoreForTests());

const script = (...streams: Record<string, unknown>[]) => standin.control("POST", "/replies", { replies: streams.map((stream) => ({ path: "/copilot/question", stream })) });

/** A page in miniature: a card list, the patch queue and the card callbacks. */
function page(initial: SessionMessage[] = [{ messageId: "c1", question: "What is a hash map?", answer: "", created_at: 0, isQuestionEnd: true }]) {
  let list = initial;
  const queue = new StreamPatchQueue((update) => {
    list = update(list);
  });
  const roles: [string, number][] = [];
  let ownError: { text: string; code: number | null } | null = null;
  const ends: string[] = [];
  const onAnswerEnd = createAnswerEndHandler(queue.queueStreamPatch);
  return {
    card: () => list[0]!,
    queue,
    roles,
    ends,
    ownError: () => ownError,
    async ask(question = "What is a hash map?", signal = new AbortController().signal, silenceMs?: number) {
      await runCardAnswerStream({
        cardId: "c1",
        body: buildAnswerRequestBody({ question, sourceMode: 1, recordId: 7, switches: { enableWebSearch: true } }),
        signal,
        onAnswer: createAnswerChunkApplier(queue.queueStreamPatch),
        onAnswerEnd: (id) => {
          ends.push(id);
          onAnswerEnd(id);
        },
        onRoleChange: (id, role) => roles.push([id, role]),
        setOwnError: (text, code) => (ownError = { text, code }),
        transport: { baseUrl: standin.url, silenceMs },
      });
    },
  };
}

describe("a card's answer stream", () => {
  it("posts the question with the region and session headers and streams thinking and the Markdown answer into the card", async () => {
    const p = page();
    await p.ask();
    expect(p.card()).toMatchObject({ isThinkEnd: true, isThinkExpanded: false, isAnswerEnd: true, fastResponse: false });
    expect(p.card().thinkContent).toContain("The interviewer asks");
    expect(p.card().answer).toMatch(/^## What is a hash map\?\n/);
    expect(p.card().answer).toContain("| Aspect | What to say |");
    expect(p.ends).toEqual(["c1"]);
    const [request] = (await standin.control("GET", "/requests?path=/copilot/question")).requests;
    expect(request.body).toEqual({ question: "What is a hash map?", question_source: 1, record_id: 7, copilot_mode: 1, enable_web_search: true, enable_calculator: false });
    expect(request.headers["x-client-region"]).toBe("US");
    expect(request.headers["jwt-token"]).toMatch(/^bw_/);
    expect(request.headers.accept).toBe("text/event-stream");
  });

  it("keeps characters that arrive split across writes whole, and skips data that is not JSON", async () => {
    const text = "哈希表（散列表）😀 — naïve café";
    await script({ events: [{ raw: "not json" }, { raw: "[DONE]" }], pieces: [text, "!"], chunkBytes: 2 });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const p = page();
    await p.ask();
    expect(p.card().answer).toBe(`${text}!`);
    expect(p.ownError()).toBeNull();
  });

  it("takes comment lines for what they are, no events, and logs nothing for them", async () => {
    await script({ events: [{ comment: "ping" }, { comment: "" }], pieces: ["A hash ", "map."] });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const p = page();
    await p.ask();
    expect(p.card()).toMatchObject({ answer: "A hash map.", isAnswerEnd: true });
    expect(warn).not.toHaveBeenCalled();
    expect(p.ownError()).toBeNull();
  });

  it("gives up a stream that stays open and silent after its first piece, keeping that piece and saying the answer broke off", async () => {
    await script({ events: [{ type: "answer", content: "A hash map ", is_end: false }, { waitFor: "never" }] });
    const p = page();
    await p.ask(undefined, undefined, 400);
    expect(p.card()).toMatchObject({ answer: "A hash map ", isAnswerEnd: true });
    expect(p.ownError()).toEqual({ text: "The connection broke off before the answer was complete. Please ask again.", code: null });
    expect(p.ends).toEqual(["c1"]);
  });

  it("logs a huge line that is not JSON by a short prefix, never whole", async () => {
    const huge = `garbage ${"x".repeat(200_000)}`;
    await script({ events: [{ raw: huge }], pieces: ["fine"] });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const p = page();
    await p.ask();
    expect(p.card().answer).toBe("fine");
    const logged = warn.mock.calls.map((args) => args.map(String).join(" "));
    expect(logged.some((line) => line.includes("garbage xxx") && line.includes("(200008 characters)"))).toBe(true);
    for (const line of logged) expect(line.length).toBeLessThan(500);
  });

  it("merges tool events into the card's trace", async () => {
    await script({
      events: [
        { type: "tool_event", payload: { event: { stage: "searching", time: 1, tool: "web_search" } } },
        { type: "tool_result", payload: { tool: { tool: "web_search", status: "completed", results: { sources: [{ url: "https://a.example", title: "A" }] } } } },
      ],
      pieces: ["Found it."],
    });
    const p = page();
    await p.ask();
    expect(p.card().toolTrace).toEqual({
      version: 1,
      tools: [{ tool: "web_search", status: "completed", events: [{ stage: "searching", time: 1, tool: "web_search" }], results: { sources: [{ url: "https://a.example", title: "A" }] } }],
    });
  });

  const failures: [string, () => Promise<unknown>, string, number | null][] = [
    ["an error event", () => script({ pieces: ["part"], end: false, error: { code: 5, message: "x" } }), "x", 5],
    ["an error event without message", () => script({ error: { code: 5 } }), "The model request failed. Please try again.", 5],
    ["a final system message", () => script({ events: [{ type: "system", content: "Quota exceeded", is_end: true }] }), "Quota exceeded", null],
    ["an Azure deployment error", () => script({ error: { code: 3, message: "Azure deployment 'gpt' does not exist" } }), "The AI service is not configured for this feature. Please contact support.", 3],
    ["a JSON reply instead of a stream", () => standin.control("POST", "/replies", { path: "/copilot/question", status: 403, body: { code: 1211, message: "Forbidden" } }), "Forbidden", 1211],
    ["a JSON reply without message", () => standin.control("POST", "/replies", { path: "/copilot/question", status: 200, body: { code: 9 } }), "Something went wrong. Please try again.", 9],
    ["a reply that cannot be read", () => standin.control("POST", "/replies", { path: "/copilot/question", status: 502, body: "<html>bad gateway</html>" }), "The request failed. Please try again.", null],
  ];
  it.each(failures)("ends with the card's own error after %s", async (_name, arrange, text, code) => {
    await arrange();
    const p = page();
    await p.ask();
    expect(p.ownError()).toEqual({ text, code });
    expect(p.card().isAnswerEnd).toBe(true);
    expect(p.ends).toEqual(["c1"]);
  });

  it("ends with the transport error when the connection is cut, without retrying", async () => {
    await script({ pieces: ["one ", "two ", "three"], cutAfter: 2 });
    const p = page();
    await p.ask();
    expect(p.ownError()?.text).toBeTruthy();
    expect(p.card()).toMatchObject({ answer: "one two ", isAnswerEnd: true });
    expect((await standin.control("GET", "/requests?path=/copilot/question")).requests).toHaveLength(1);
  });

  it("turns the card into a candidate card when the whole answer is exactly \"no\"", async () => {
    await script({ pieces: ["n", "o"] }, { pieces: ["no."] });
    const p = page();
    await p.ask();
    expect(p.roles).toEqual([["c1", 2]]);
    const q = page();
    await q.ask();
    expect(q.roles).toEqual([]);
  });

  it("stops quietly when aborted", async () => {
    await script({ pieces: ["a", "b", "c", "d"], delayMs: 200 });
    const p = page();
    const controller = new AbortController();
    const asking = p.ask(undefined, controller.signal);
    await waitUntil(() => p.queue.buffer.size > 0 || p.card().answer !== "", 5000, "the first piece");
    controller.abort();
    await asking;
    expect(p.ends).toEqual([]);
    expect(p.ownError()).toBeNull();
  });

  it("reports the outcome of a bare stream", async () => {
    const data: string[] = [];
    const outcome = await streamAnswer({ question: "x" }, { signal: new AbortController().signal, baseUrl: standin.url, onData: (d) => void data.push(d) });
    expect(outcome).toEqual({ kind: "closed" });
    expect(data.length).toBeGreaterThan(3);
  });
});

describe("early answers", () => {
  function setup(settings: Partial<PrefetchSettings> = {}) {
    let list: SessionMessage[] = [{ messageId: "c1", question: "What is Redis", answer: "", created_at: 0 }];
    const queue = new StreamPatchQueue((update) => {
      list = update(list);
    });
    const current: PrefetchSettings = { webSearch: false, calculator: false, sourceMode: 1, recordId: 7, writtenTest: false, ...settings };
    const roles: [string, number][] = [];
    const options: PrefetchAnswersOptions = {
      apply: (update) => {
        list = update(list);
      },
      onRoleChange: (id, role) => roles.push([id, role]),
      queueStreamPatch: queue.queueStreamPatch,
      settings: () => current,
      transport: { baseUrl: standin.url },
    };
    const prefetch = new PrefetchAnswers(options);
    return { prefetch, options, card: () => list[0]!, settings: current, roles, requests: async () => (await standin.control("GET", "/requests?path=/copilot/question")).requests };
  }

  it("is adopted when the question ends with the same letters and digits, and the rest streams into the card", async () => {
    await script({ question: "What is Redis", think: "hmm", pieces: ["Redis is ", "an in-memory ", "store."], delayMs: 60 });
    const s = setup();
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    await waitUntil(() => s.prefetch.store.get("c1")?.answer, 5000, "the first piece");
    expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis?")).toBe(true);
    expect(s.card()).toMatchObject({ skipAutoAnswerRequest: true, thinkContent: "hmm" });
    await waitUntil(() => s.card().isAnswerEnd, 5000, "the end of the answer");
    expect(s.card().answer).toBe("Redis is an in-memory store.");
    const [request] = await s.requests();
    expect(request.body).toMatchObject({ question: "What is Redis", enable_web_search: false, enable_calculator: false });
  });

  it("is dropped when the question ends differently, so the card asks itself", async () => {
    await script({ pieces: ["Redis is a store."] });
    const s = setup();
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    await waitUntil(() => s.prefetch.store.get("c1")?.isAnswerEnd, 5000, "the early answer");
    expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis used for")).toBe(false);
    expect(s.prefetch.store.size).toBe(0);
    expect(s.card().skipAutoAnswerRequest).toBeUndefined();
  });

  it("is dropped when it failed, gave a blank answer or has produced nothing yet", async () => {
    const cases: Record<string, unknown>[] = [{ error: { code: 5, message: "x" } }, { pieces: ["  "] }, { pieces: ["late"], events: [{ delayMs: 3000 }] }];
    for (const stream of cases) {
      await script(stream);
      const s = setup();
      s.prefetch.startPrefetchAnswer("c1", "What is Redis");
      await waitUntil(async () => (await s.requests()).length > 0, 5000, "the request");
      if (!("events" in stream)) await waitUntil(() => !s.prefetch.store.has("c1") || s.prefetch.store.get("c1")!.isAnswerEnd, 5000, "the end");
      expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis"), JSON.stringify(stream)).toBe(false);
      await standin.control("POST", "/reset");
      await standin.control("PUT", "/copilot/question/settings", { pieceDelayMs: 1 });
      await saveAuthToken(await standin.signIn());
    }
  });

  it("is not started for written tests, microphone mode, web search, the calculator, short texts, or twice", async () => {
    const refusals: Partial<PrefetchSettings>[] = [{ writtenTest: true }, { sourceMode: 2 }, { webSearch: true }, { calculator: true }];
    for (const settings of refusals) {
      const s = setup(settings);
      s.prefetch.startPrefetchAnswer("c1", "What is Redis");
      expect(s.prefetch.store.size, JSON.stringify(settings)).toBe(0);
    }
    const s = setup();
    s.prefetch.startPrefetchAnswer("c1", "a b?");
    expect(s.prefetch.store.size).toBe(0);
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    s.prefetch.startPrefetchAnswer("c1", "What is Redis now");
    await waitUntil(() => s.prefetch.store.get("c1")?.isAnswerEnd, 5000, "the early answer");
    expect(await s.requests()).toHaveLength(1);
  });

  it("is not adopted once web search or the calculator is on", async () => {
    for (const switched of ["webSearch", "calculator"] as const) {
      await script({ pieces: ["Redis is a store."] });
      const s = setup();
      s.prefetch.startPrefetchAnswer("c1", "What is Redis");
      await waitUntil(() => s.prefetch.store.get("c1")?.isAnswerEnd, 5000, "the early answer");
      s.settings[switched] = true;
      expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis")).toBe(false);
      expect(s.card().skipAutoAnswerRequest).toBeUndefined();
    }
  });

  it("turns the card into a candidate card when the adopted answer is \"no\"", async () => {
    await script({ pieces: ["no"] });
    const s = setup();
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    await waitUntil(() => s.prefetch.store.get("c1")?.isAnswerEnd, 5000, "the early answer");
    expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis")).toBe(true);
    expect(s.roles).toEqual([["c1", 2]]);
  });

  it("that falls silent is given up and dropped, so the card asks itself", async () => {
    await script({ events: [{ type: "answer", content: "Redis is ", is_end: false }, { waitFor: "never" }] });
    const s = setup();
    s.prefetch = new PrefetchAnswers({ ...s.options, transport: { baseUrl: standin.url, silenceMs: 400 } });
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    await waitUntil(() => !s.prefetch.store.has("c1"), 10_000, "the early answer given up");
    expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis")).toBe(false);
  });

  it("clearPrefetchAnswers aborts the running streams", async () => {
    await script({ pieces: ["a", "b"], delayMs: 2000 });
    const s = setup();
    s.prefetch.startPrefetchAnswer("c1", "What is Redis");
    const entry = s.prefetch.store.get("c1")!;
    s.prefetch.clearPrefetchAnswers();
    expect(entry.controller.signal.aborted).toBe(true);
    expect(s.prefetch.consumePrefetchAnswer("c1", "What is Redis")).toBe(false);
  });
});
