// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { installFakeService } from "@/test/fake-service";
import { standinForFile } from "@/features/answers/testing/standin-process";
import { isInterviewEndedError, MockInterviewError, MockInterviewService, parseMockSessionId, readMockChatStream } from "./mock-interview-service";

/** A body that delivers the given pieces of text (or bytes) one read at a time, then ends (or, `open`, stays silent). */
function body(pieces: (string | Uint8Array)[], open = false): ReadableStream<Uint8Array> {
  const encoder = new TextEncoder();
  let i = 0;
  return new ReadableStream({
    pull(controller) {
      if (i >= pieces.length) return open ? new Promise<void>(() => {}) : controller.close();
      const piece = pieces[i++]!;
      controller.enqueue(typeof piece === "string" ? encoder.encode(piece) : piece);
    },
  });
}

const data = (value: unknown) => `data: ${typeof value === "string" ? value : JSON.stringify(value)}\n\n`;

describe("reading a turn's reply", () => {
  const snow = new TextEncoder().encode(data({ content: "雪" }));
  it.each([
    { name: "ends at [DONE]", pieces: [data({ content: "Hel" }), data({ content: "lo" }), data("[DONE]"), data({ content: "late" })], text: "Hello", chunks: ["Hel", "lo"] },
    { name: "ends at done true", pieces: [data({ content: "A" }), data({ content: "B", done: true }), data({ content: "C" })], text: "AB", chunks: ["A", "B"] },
    { name: "ends with the body when no end marker comes", pieces: [data({ content: "cut " }), data({ content: "short" })], text: "cut short", chunks: ["cut ", "short"] },
    { name: "joins a line split across reads", pieces: ['data: {"cont', 'ent":"joined"}\n', "\n"], text: "joined", chunks: ["joined"] },
    { name: "joins a character split across reads", pieces: [snow.slice(0, 11), snow.slice(11)], text: "雪", chunks: ["雪"] },
    { name: "skips unparsable lines, other lines and empty contents", pieces: ["data: not json\n", ": comment\n", data({ content: "" }), "event: x\n", data({ content: "ok" })], text: "ok", chunks: ["ok"] },
    { name: "reads a last line without a line feed", pieces: ['data: {"content":"tail"}'], text: "tail", chunks: ["tail"] },
    { name: "reads lines ended by CR alone and by CR LF", pieces: ['data: {"content":"a"}\r', 'data: {"content":"b"}\r\n: ping\r\n'], text: "ab", chunks: ["a", "b"] },
  ])("$name", async ({ pieces, text, chunks }) => {
    const seen: string[] = [];
    await expect(readMockChatStream(body(pieces), (c) => seen.push(c))).resolves.toBe(text);
    expect(seen).toEqual(chunks);
  });
});

describe("a turn's reply that falls silent", () => {
  it("fails with the stalled text after the pieces that arrived", async () => {
    const seen: string[] = [];
    const error = await readMockChatStream(body([data({ content: "Half a " })], true), (c) => seen.push(c), undefined, 200).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(MockInterviewError);
    expect((error as Error).message).toBe("The interviewer's reply stopped arriving. Please answer again.");
    expect(seen).toEqual(["Half a "]);
  });
});

describe("MockInterviewService.createSession", () => {
  it.each([
    { name: "the reply's data", body: { code: 0, data: { session_id: 5, welcome_message: "Hi" } }, sessionId: 5, welcome: "Hi" },
    { name: "the reply itself", body: { session_id: 6, welcome_message: "Hello" }, sessionId: 6, welcome: "Hello" },
    { name: "a reply without the fields", body: { code: 0 }, sessionId: 0, welcome: "" },
  ])("reads the session from $name", async ({ body: reply, sessionId, welcome }) => {
    const service = installFakeService();
    try {
      service.on("POST", "/realtime_mock/sessions", { status: 200, body: reply });
      const session = await new MockInterviewService().createSession("Data Engineer");
      expect(session).toMatchObject({ sessionId, position: "Data Engineer", welcomeMessage: welcome });
      expect(session.createdAt).toBeInstanceOf(Date);
      expect(service.requests.at(-1)?.body).toEqual({ position: "Data Engineer" });
    } finally {
      service.restore();
    }
  });
});

describe("MockInterviewService.sendMessage", () => {
  function service(reply: Response | (() => Response)) {
    const fetch = vi.fn(async () => (typeof reply === "function" ? reply() : reply));
    return { fetch, service: new MockInterviewService({ fetch: fetch as unknown as typeof globalThis.fetch, baseUrl: () => "http://service" }) };
  }

  it("posts the message and duration with the region header and credentials, and returns the streamed reply", async () => {
    const { fetch, service: s } = service(new Response(body([data({ content: "Next question?" }), data("[DONE]")])));
    const chunks: string[] = [];
    await expect(s.sendMessage(42, "My answer", 12, (c) => chunks.push(c))).resolves.toBe("Next question?");
    expect(chunks).toEqual(["Next question?"]);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("http://service/realtime_mock/42/chat");
    expect(init).toMatchObject({ method: "POST", credentials: "include", body: JSON.stringify({ message: "My answer", duration: 12 }) });
    expect(init.headers).toMatchObject({ "Content-Type": "application/json", "X-Client-Region": "US" });
  });

  it.each([
    { name: "the service's error body", response: () => new Response(JSON.stringify({ code: 1001, message: "面试已结束" }), { status: 400 }), message: "面试已结束", code: 1001, status: 400, ended: true },
    { name: "a body that is no JSON", response: () => new Response("upstream down", { status: 502 }), message: "发送消息失败: 502 upstream down", code: undefined, status: 502, ended: false },
    { name: "code 1001 about something else", response: () => new Response(JSON.stringify({ code: 1001, message: "message is required" }), { status: 400 }), message: "message is required", code: 1001, status: 400, ended: false },
  ])("a refusal with $name throws a MockInterviewError", async ({ response, message, code, status, ended }) => {
    const { service: s } = service(response);
    const error = await s.sendMessage(1, "x", 0).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(MockInterviewError);
    expect(error).toMatchObject({ name: "MockInterviewError", message, code, statusCode: status });
    expect(isInterviewEndedError(error)).toBe(ended);
  });

  it("refuses a session id that is not a positive safe integer before any request", async () => {
    const { fetch, service: s } = service(new Response(""));
    for (const id of [0, -3, 1.5, Number.NaN, 2 ** 60]) await expect(s.sendMessage(id, "x", 0)).rejects.toBeInstanceOf(MockInterviewError);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["42", 42],
    ["0", null],
    ["-1", null],
    ["4.2", null],
    ["42abc", null],
    ["99999999999999999", null],
    [null, null],
  ])("the address value %s reads as the session %s", (text, id) => {
    expect(parseMockSessionId(text)).toBe(id);
  });
});

describe("MockInterviewService.sendMessage against the stand-in", () => {
  let token = "";
  const standin = standinForFile(async (running) => {
    await running.control("PUT", "/realtime_mock/settings", { pieceDelayMs: 0 });
    token = await running.signIn();
  });
  const service = () =>
    new MockInterviewService({
      baseUrl: () => standin.url,
      silenceMs: 400,
      fetch: (url, init) => fetch(url, { ...init, headers: { ...(init?.headers as Record<string, string>), "jwt-token": token } }),
    });
  const session = async () => {
    const reply = await fetch(`${standin.url}/realtime_mock/sessions`, { method: "POST", headers: { "jwt-token": token, "Content-Type": "application/json" }, body: JSON.stringify({ position: "Data Engineer" }) });
    return ((await reply.json()) as { data: { session_id: number } }).data.session_id;
  };

  it("reads a whole reply whose pieces come after comment lines", async () => {
    const id = await session();
    await standin.control("POST", "/replies", { path: `/realtime_mock/${id}/chat`, stream: { comment: "ping" } });
    const chunks: string[] = [];
    const whole = await service().sendMessage(id, "I build payment systems in Go and Rust", 3, (c) => chunks.push(c));
    expect(whole).toMatch(/^Thank you\. You said: "I build payment systems in Go and Rust"\./);
    expect(chunks.join("")).toBe(whole);
  });

  it("gives up a reply that stays open and silent, after the pieces that came", async () => {
    const id = await session();
    await standin.control("POST", "/replies", { path: `/realtime_mock/${id}/chat`, stream: { holdAfter: 2 } });
    const chunks: string[] = [];
    const error = await service()
      .sendMessage(id, "I build payment systems in Go and Rust", 3, (c) => chunks.push(c))
      .catch((e: unknown) => e);
    expect(error).toMatchObject({ name: "MockInterviewError", message: "The interviewer's reply stopped arriving. Please answer again." });
    expect(chunks).toHaveLength(2);
  });
});
