import { describe, expect, it } from "vitest";
import {
  EventStreamDecoder,
  readEventStream,
  requestEventStream,
  streamSilenceMs,
  streamSilenceSettingKey,
  type EventStreamRules,
  type ServerSentEvent,
} from "./event-stream";

/** The rules of the streams: the standard (answers, image answers, diagnoses), the translation stream's, the mock interview's line protocol. */
const ruleSets = {
  standard: {},
  translation: { eventName: "first-trimmed", value: "trim-start" },
  lines: { framing: "lines" },
} satisfies Record<string, EventStreamRules>;
type RuleSet = keyof typeof ruleSets;

/** An expected event: [type, data] or [type, data, last event id]. */
type Expected = [string, string] | [string, string, string];

const m = (data: string, id?: string): Expected => (id === undefined ? ["message", data] : ["message", data, id]);

/** Byte streams and the events each stream's rules read from them. */
const framings: { name: string; text: string; events: Record<RuleSet, Expected[]> }[] = [
  {
    name: "comments, alone and before a field",
    text: ":ping\n\n: hello\ndata: x\n\n:\n\n",
    events: { standard: [m("x")], translation: [m("x")], lines: [m("x")] },
  },
  {
    name: '"data:x", "data: x" and "data:  x"',
    text: "data:x\n\ndata: x\n\ndata:  x\n\n",
    events: { standard: [m("x"), m("x"), m(" x")], translation: [m("x"), m("x"), m("x")], lines: [m("x"), m("x"), m("x")] },
  },
  {
    name: "two data lines",
    text: "data: a\ndata: b\n\n",
    events: { standard: [m("a\nb")], translation: [m("a\nb")], lines: [m("a"), m("b")] },
  },
  {
    name: "LF, CR LF, CR and mixed line ends",
    text: "data: lf\n\ndata: crlf\r\n\r\ndata: cr\r\rdata: mixed\r\n\n",
    events: {
      standard: [m("lf"), m("crlf"), m("cr"), m("mixed")],
      translation: [m("lf"), m("crlf"), m("cr"), m("mixed")],
      lines: [m("lf"), m("crlf"), m("cr"), m("mixed")],
    },
  },
  {
    name: "a byte-order mark at the start (ignored) and one later (part of a field name)",
    text: "\uFEFFdata: bom\n\n\uFEFFdata: later\n\n",
    events: { standard: [m("bom")], translation: [m("bom")], lines: [m("bom")] },
  },
  {
    name: "fields without a colon",
    text: "data\n\ndata\ndata\n\nevent\ndata: x\n\n",
    events: { standard: [m(""), m("\n"), m("x")], translation: [m(""), m("\n"), m("x")], lines: [m(""), m(""), m(""), m("x")] },
  },
  {
    name: "an event ended by the end of the body after its line end",
    text: "data: a\n\ndata: b\n",
    events: { standard: [m("a")], translation: [m("a")], lines: [m("a"), m("b")] },
  },
  {
    name: "an event ended by the end of the body inside its line",
    text: "data: a\n\ndata: b",
    events: { standard: [m("a")], translation: [m("a")], lines: [m("a"), m("b")] },
  },
  {
    name: '"id" and "retry" fields',
    text: "id: 7\nretry: 1500\ndata: x\n\nretry: soon\nid: a\u0000b\ndata: y\n\nid\ndata: z\n\n",
    events: {
      standard: [m("x", "7"), m("y", "7"), m("z", "")],
      translation: [m("x", "7"), m("y", "7"), m("z", "")],
      lines: [m("x", "7"), m("y", "7"), m("z", "")],
    },
  },
  {
    name: "event names: the last, or the first trimmed",
    text: "event: delta\ndata: 1\n\nevent: a\nevent: b\ndata: 2\n\nevent:  spaced \ndata: 3\n\n",
    events: {
      standard: [
        ["delta", "1"],
        ["b", "2"],
        [" spaced ", "3"],
      ],
      translation: [
        ["delta", "1"],
        ["a", "2"],
        ["spaced", "3"],
      ],
      lines: [m("1"), m("2"), m("3")],
    },
  },
  {
    name: "an event without data is none, and its name does not carry over",
    text: "event: done\n\ndata: x\n\n",
    events: { standard: [m("x")], translation: [m("x")], lines: [m("x")] },
  },
  {
    name: "characters of two, three and four bytes",
    text: "data: é雪😀\n\n",
    events: { standard: [m("é雪😀")], translation: [m("é雪😀")], lines: [m("é雪😀")] },
  },
  {
    name: "unknown fields, and colons in a value",
    text: "foo: bar\ndata: a: b\n\n",
    events: { standard: [m("a: b")], translation: [m("a: b")], lines: [m("a: b")] },
  },
];

function decode(chunks: Uint8Array[], rules: EventStreamRules): { events: Expected[]; decoder: EventStreamDecoder } {
  const events: Expected[] = [];
  const decoder = new EventStreamDecoder((e: ServerSentEvent) => events.push(e.lastEventId === "" ? [e.type, e.data] : [e.type, e.data, e.lastEventId]), rules);
  for (const chunk of chunks) decoder.push(chunk);
  decoder.end();
  return { events, decoder };
}

/** The expectation with the last event id spelled out only where one was set. */
function normalised(events: Expected[]): Expected[] {
  return events.map((e) => (e.length === 3 && e[2] === "" ? [e[0], e[1]] : e));
}

const bytesOf = (text: string) => new TextEncoder().encode(text);

describe("EventStreamDecoder", () => {
  const cases = framings.flatMap((f) => (Object.keys(ruleSets) as RuleSet[]).map((rules) => ({ ...f, rules })));
  it.each(cases)("$name, read by the $rules rules, whatever the chunks", ({ text, rules, events }) => {
    const bytes = bytesOf(text);
    const expected = normalised(events[rules]);
    expect(decode([bytes], ruleSets[rules]).events).toEqual(expected);
    // Cut once at every byte (inside CR LF and inside every character among them)…
    for (let at = 1; at < bytes.length; at++) {
      expect(decode([bytes.subarray(0, at), bytes.subarray(at)], ruleSets[rules]).events, `cut at byte ${at}`).toEqual(expected);
    }
    // …and one byte per chunk.
    expect(decode([...bytes].map((b) => new Uint8Array([b])), ruleSets[rules]).events).toEqual(expected);
  });

  it("notes a retry of digits only", () => {
    expect(decode([bytesOf("retry: 1500\nretry: 2s\ndata: x\n\n")], {}).decoder.retryMs).toBe(1500);
  });
});

/** A body that sends these chunks and then, unless `close` is false, ends. */
function body(chunks: (string | Uint8Array)[], close = true): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(typeof c === "string" ? bytesOf(c) : c);
      if (close) controller.close();
    },
  });
}

describe("readEventStream", () => {
  it("hands on events until onEvent stops it, and cancels the rest of the body", async () => {
    const seen: string[] = [];
    let cancelled = false;
    const stream = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(bytesOf("data: 1\n\ndata: stop\n\ndata: 3\n\n"));
      },
      cancel() {
        cancelled = true;
      },
    });
    const end = await readEventStream(stream, { onEvent: (e) => (seen.push(e.data), e.data === "stop" ? "stop" : undefined) });
    expect(end).toEqual({ kind: "stopped" });
    expect(seen).toEqual(["1", "stop"]);
    expect(cancelled).toBe(true);
  });

  it("gives up a body that stays open and silent, keeping the events before", async () => {
    const seen: string[] = [];
    const end = await readEventStream(body(["data: first\n\n"], false), { onEvent: (e) => void seen.push(e.data), silenceMs: 200 });
    expect(end.kind).toBe("stalled");
    expect(seen).toEqual(["first"]);
  });

  it("fails with too-large once the unfinished event outgrows the limit, and not before", async () => {
    const rules = { maxPendingChars: 100 };
    expect(await readEventStream(body([`data: ${"x".repeat(100)}`]), { onEvent: () => {}, rules })).toEqual({ kind: "too-large" });
    const seen: string[] = [];
    expect(await readEventStream(body([`data: ${"x".repeat(90)}\n\n`, `data: ${"y".repeat(90)}\n\n`]), { onEvent: (e) => void seen.push(e.data), rules })).toEqual({ kind: "ended" });
    expect(seen.map((s) => s.length)).toEqual([90, 90]);
  });

  it("ends as aborted when the signal aborts, and passes on what onEvent throws", async () => {
    const controller = new AbortController();
    const reading = readEventStream(body(["data: a\n\n"], false), { onEvent: () => controller.abort(), signal: controller.signal });
    expect(await reading).toEqual({ kind: "aborted" });
    await expect(readEventStream(body(["data: a\n\n"]), { onEvent: () => {
      throw new Error("refused");
    } })).rejects.toThrow("refused");
  });
});

describe("requestEventStream", () => {
  const reply = (chunks: string[], init: ResponseInit & { close?: boolean } = {}) =>
    new Response(body(chunks, init.close ?? true), { status: init.status ?? 200, headers: init.headers ?? { "Content-Type": "text/event-stream; charset=utf-8" } });

  it("reads an event stream, and hands back any other reply unread", async () => {
    const seen: string[] = [];
    const opened: number[] = [];
    const run = (response: Response) =>
      requestEventStream({ url: "http://service/x", init: { method: "POST" }, signal: new AbortController().signal, fetch: async () => response, onOpen: (r) => opened.push(r.status), onEvent: (e) => void seen.push(e.data) });
    expect(await run(reply(["data: a\n\n"]))).toEqual({ kind: "ended" });
    expect(seen).toEqual(["a"]);
    const refused = await run(reply(['{"code":5}'], { status: 500, headers: { "Content-Type": "text/event-stream" } }));
    expect(refused.kind).toBe("reply");
    expect(refused.kind === "reply" && (await refused.response.text())).toBe('{"code":5}');
    expect(opened).toEqual([200]);
  });

  it("gives up a reply that never comes, and a stream that falls silent after opening", async () => {
    const never = await requestEventStream({
      url: "http://service/x",
      init: {},
      signal: new AbortController().signal,
      silenceMs: 150,
      fetch: (_url, init) => new Promise((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
      onEvent: () => {},
    });
    expect(never).toMatchObject({ kind: "stalled", opened: false });
    const silent = await requestEventStream({ url: "http://service/x", init: {}, signal: new AbortController().signal, silenceMs: 150, fetch: async () => reply(["data: a\n\n"], { close: false }), onEvent: () => {} });
    expect(silent).toMatchObject({ kind: "stalled", opened: true });
  });
});

describe("the silence setting", () => {
  const storage = (value: string | null) => ({ getItem: (key: string) => (key === streamSilenceSettingKey ? value : null) });
  it.each([
    [null, 60_000],
    ["2000", 2000],
    [" 1500 ", 1500],
    ["499", 60_000],
    ["600001", 60_000],
    ["2e3", 60_000],
    ["-5", 60_000],
    ["fast", 60_000],
  ])("%s gives %i ms", (stored, ms) => {
    expect(streamSilenceMs(storage(stored))).toBe(ms);
  });
});
