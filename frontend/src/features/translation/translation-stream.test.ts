import { describe, expect, it } from "vitest";
import { readTranslationStream, requestTranslation, revisionOf, type TranslationResult } from "./translation-stream";

const base = { record_id: 7, kind: "answer" as const, source: "Hello", language: "zh-CN", revision: 2 };

/** A reply whose body arrives in exactly these byte chunks (and then ends, unless `open`). */
function reply(chunks: (string | Uint8Array)[], init: { status?: number; type?: string; open?: boolean } = {}): Response {
  const encoder = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      if (!init.open) controller.close();
    },
  });
  return new Response(body, { status: init.status ?? 200, headers: { "Content-Type": init.type ?? "text/event-stream; charset=utf-8" } });
}

function frame(event: string, data: unknown): string {
  return `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;
}

async function read(response: Response): Promise<{ results: TranslationResult[]; error: string | null }> {
  const results: TranslationResult[] = [];
  try {
    await readTranslationStream(response, (r) => results.push(r), undefined, 300);
    return { results, error: null };
  } catch (error) {
    return { results, error: (error as Error).message };
  }
}

describe("readTranslationStream", () => {
  it("hands on deltas as incomplete and the done result as complete, across CRLF and multi-line data", async () => {
    const delta = frame("delta", { translation: { ...base, text: "你" } }).replace(/\n/g, "\r\n");
    const done = `event: done\ndata: {"translation":\ndata: ${JSON.stringify({ ...base, text: "你好" })}}\n\n`;
    const { results, error } = await read(reply([": comment\n\n", delta, frame("progress", { x: 1 }), done, frame("delta", { translation: { ...base, text: "late" } })]));
    expect(error).toBeNull();
    expect(results.map((r) => [r.text, r.complete])).toEqual([
      ["你", false],
      ["你好", true],
    ]);
  });

  it("reads frames whose lines end in CR alone, and skips comments", async () => {
    const done = frame("done", { translation: { ...base, text: "你好" } }).replace(/\n/g, "\r");
    const { results, error } = await read(reply([":keep-alive\r\r", done]));
    expect(error).toBeNull();
    expect(results.map((r) => [r.text, r.complete])).toEqual([["你好", true]]);
  });

  it("fails a stream that falls silent after a delta, keeping the delta", async () => {
    const { results, error } = await read(reply([frame("delta", { translation: { ...base, text: "你" } })], { open: true }));
    expect(error).toBe("translation stream interrupted");
    expect(results.map((r) => r.text)).toEqual(["你"]);
  });

  it("decodes characters whose bytes are split across chunks whole", async () => {
    const bytes = new TextEncoder().encode(frame("done", { translation: { ...base, text: "你好，世界 😀" } }));
    // Cut every character's bytes apart: one byte per chunk.
    const { results } = await read(reply([...bytes].map((b) => new Uint8Array([b]))));
    expect(results[0]!.text).toBe("你好，世界 😀");
  });

  it.each([
    { name: "a refusal", response: () => reply([], { status: 502 }), text: "translation unavailable" },
    { name: "another content type", response: () => reply(["{}"], { type: "application/json" }), text: "translation unavailable" },
    { name: "an error event", response: () => reply([frame("error", { message: "quota reached" })]), text: "quota reached" },
    { name: "an error event without a message", response: () => reply([frame("error", {})]), text: "translation failed" },
    { name: "a result of the wrong shape", response: () => reply([frame("delta", { translation: { ...base, record_id: "7", text: "x" } })]), text: "invalid translation result" },
    { name: "data that is not JSON", response: () => reply(["event: delta\ndata: {oops\n\n"]), text: expect.any(String) },
    { name: "a body that ends after deltas", response: () => reply([frame("delta", { translation: { ...base, text: "part" } })]), text: "translation stream interrupted" },
    { name: "a frame of more than 1 MiB", response: () => reply([`data: ${"x".repeat(1_048_577)}`]), text: "translation frame too large" },
  ])("$name fails with $text", async ({ response, text }) => {
    expect((await read(response())).error).toEqual(text);
  });

  it("an abort ends the reading", async () => {
    const controller = new AbortController();
    const body = new ReadableStream<Uint8Array>({ start() {} });
    const reading = readTranslationStream(new Response(body, { headers: { "Content-Type": "text/event-stream" } }), () => {}, controller.signal);
    controller.abort();
    await expect(reading).rejects.toThrow();
  });
});

describe("requestTranslation", () => {
  const request = { record_id: 7, kind: "answer" as const, source: "Hello", translation_revision: 2 };

  it("gives up a reply that never comes", async () => {
    const run = requestTranslation(request, new AbortController().signal, () => {}, {
      silenceMs: 200,
      fetch: (_url, init) => new Promise((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
    });
    await expect(run).rejects.toThrow("translation stream interrupted");
  });

  it("posts the request with the service headers and passes matching results", async () => {
    let sent: { url: string; init: RequestInit } | null = null;
    const results: TranslationResult[] = [];
    await requestTranslation(request, new AbortController().signal, (r) => results.push(r), {
      baseUrl: "http://127.0.0.1:9",
      fetch: async (url, init) => {
        sent = { url: String(url), init: init! };
        return reply([frame("done", { translation: { ...base, text: "你好" } })]);
      },
    });
    expect(sent!.url).toBe("http://127.0.0.1:9/copilot/translate");
    expect(JSON.parse(sent!.init.body as string)).toEqual(request);
    expect(sent!.init.headers).toMatchObject({ "Content-Type": "application/json", Accept: "text/event-stream", "X-Client-Region": "US" });
    expect(sent!.init.credentials).toBe("include");
    expect(results).toHaveLength(1);
  });

  it.each([
    { name: "another record", change: { record_id: 8 } },
    { name: "another kind", change: { kind: "question" } },
    { name: "another source", change: { source: "Hi" } },
    { name: "another revision", change: { revision: 3 } },
  ])("a result for $name fails as stale", async ({ change }) => {
    const run = requestTranslation(request, new AbortController().signal, () => {}, {
      fetch: async () => reply([frame("done", { translation: { ...base, text: "x", ...change } })]),
    });
    await expect(run).rejects.toThrow("stale translation result");
  });

  it("an absent revision matches revision 0 on both sides", async () => {
    const results: TranslationResult[] = [];
    const { revision: _omitted, ...withoutRevision } = base;
    await requestTranslation({ ...request, translation_revision: 0 }, new AbortController().signal, (r) => results.push(r), {
      fetch: async () => reply([frame("done", { translation: { ...withoutRevision, text: "x" } })]),
    });
    expect(results).toHaveLength(1);
    expect([revisionOf(undefined), revisionOf(null), revisionOf("3"), revisionOf(4)]).toEqual([0, 0, 0, 4]);
  });
});
