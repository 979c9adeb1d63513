// The answer stream, the candidate reports and the tool images, over real HTTP.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, resetAndSignIn, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  token = await resetAndSignIn(base);
  await control(base, "PUT", "/copilot/question/settings", { pieceDelayMs: 0 });
});

interface StreamResult {
  status: number;
  contentType: string;
  events: unknown[];
  /** Data lines that were not JSON. */
  raw: string[];
  /** The connection broke before the stream ended. */
  broken: boolean;
  /** How many network chunks the body came in. */
  chunks: number;
}

/** Posts a question and reads the event stream the way a browser's reader does: bytes, then lines. */
async function ask(body: unknown, init: { headers?: Record<string, string>; rawBody?: string } = {}): Promise<StreamResult> {
  const reply = await fetch(base + "/copilot/question", {
    method: "POST",
    headers: { "jwt-token": token, accept: "text/event-stream", ...init.headers },
    body: init.rawBody ?? JSON.stringify(body),
  });
  const result: StreamResult = { status: reply.status, contentType: reply.headers.get("content-type") ?? "", events: [], raw: [], broken: false, chunks: 0 };
  const bytes: number[] = [];
  try {
    for await (const chunk of reply.body as unknown as AsyncIterable<Uint8Array>) {
      result.chunks += 1;
      bytes.push(...chunk);
    }
  } catch {
    result.broken = true;
  }
  const text = new TextDecoder().decode(new Uint8Array(bytes));
  if (!result.contentType.startsWith("text/event-stream")) {
    result.raw.push(text);
    return result;
  }
  for (const frame of text.split("\n\n")) {
    for (const line of frame.split("\n")) {
      if (!line.startsWith("data: ")) continue;
      const data = line.slice(6);
      try {
        result.events.push(JSON.parse(data));
      } catch {
        result.raw.push(data);
      }
    }
  }
  return result;
}

function answerText(events: unknown[]): string {
  return events
    .filter((e: any) => e.type === "answer")
    .map((e: any) => e.content)
    .join("");
}

const question = { question: "What is a hash map?", question_source: 1, record_id: 7, copilot_mode: 1, enable_web_search: false, enable_calculator: false };

describe("POST /copilot/question", () => {
  it("streams a default Markdown answer built from the question, after some thinking", async () => {
    const result = await ask(question);
    assert.equal(result.status, 200);
    assert.match(result.contentType, /^text\/event-stream/);
    const types = result.events.map((e: any) => e.type);
    assert.equal(types[0], "think");
    assert.ok(types.lastIndexOf("think") < types.indexOf("answer"));
    const thinks = result.events.filter((e: any) => e.type === "think") as any[];
    assert.deepEqual(thinks.map((e) => e.is_end), [...thinks.slice(1).map(() => false), true]);
    const answers = result.events.filter((e: any) => e.type === "answer") as any[];
    assert.ok(answers.length > 10, "the answer comes in many pieces");
    assert.deepEqual(answers.map((e) => e.is_end === true), [...answers.slice(1).map(() => false), true]);
    const markdown = answerText(result.events);
    assert.match(markdown, /^## What is a hash map\?/m);
    assert.match(markdown, /^- \*\*Define\*\*/m);
    assert.match(markdown, /^\| Aspect \| What to say \|$/m);
    assert.match(markdown, /^```python$[\s\S]*^```$/m);
    assert.match(markdown, /\$O\(n \\log n\)\$/);
    assert.match(markdown, /^\$\$$[\s\S]*^\$\$$/m);
  });

  it("reads the body as JSON whatever its content type, and records it", async () => {
    const labels: Record<string, string>[] = [{}, { "content-type": "text/plain;charset=UTF-8" }, { "content-type": "application/x-www-form-urlencoded" }];
    for (const headers of labels) {
      const result = await ask(question, { headers });
      assert.equal(result.status, 200, JSON.stringify(headers));
    }
    const { requests } = await control(base, "GET", "/requests?path=/copilot/question");
    assert.equal(requests.length, 3);
    for (const request of requests) assert.deepEqual(request.body, question);
  });

  it("refuses a missing session, a body that is no JSON object and a missing question", async () => {
    const cases: [Record<string, string>, string | undefined, unknown, number, number][] = [
      [{ "jwt-token": "" }, undefined, question, 401, 1107],
      [{}, "not json", undefined, 400, 1004],
      [{}, undefined, { record_id: 1 }, 400, 1001],
    ];
    for (const [headers, rawBody, body, status, code] of cases) {
      const result = await ask(body, { headers, ...(rawBody !== undefined ? { rawBody } : {}) });
      assert.equal(result.status, status);
      assert.equal(JSON.parse(result.raw[0]!).code, code);
    }
  });

  it("plays scripted streams: thinking, tool events, a line that is no JSON, pieces, fast response", async () => {
    await queueScripts(base, "/copilot/question", "stream", {
      think: ["a", "b"],
      events: [
        { type: "tool_event", payload: { event: { stage: "searching", time: 1, tool: "web_search" } } },
        { raw: "not json" },
        { comment: "keep-alive" },
        { type: "tool_result", payload: { tool: { tool: "web_search", status: "completed", results: { sources: [{ url: "https://a.example", title: "A" }] } } } },
      ],
      pieces: ["Hel", "lo"],
      fastResponse: true,
    });
    const result = await ask(question);
    assert.deepEqual(result.events, [
      { type: "think", content: "a", is_end: false },
      { type: "think", content: "b", is_end: true },
      { type: "tool_event", payload: { event: { stage: "searching", time: 1, tool: "web_search" } } },
      { type: "tool_result", payload: { tool: { tool: "web_search", status: "completed", results: { sources: [{ url: "https://a.example", title: "A" }] } } } },
      { type: "answer", content: "Hel", is_end: false, fast_response: true },
      { type: "answer", content: "lo", is_end: true, fast_response: true },
    ]);
    assert.deepEqual(result.raw, ["not json"]);
    // The scripted stream was used once; the next question gets the default answer.
    assert.match(answerText((await ask(question)).events), /^## What is a hash map\?/);
  });

  it("writes a text step exactly as given, without framing", async () => {
    await queueScripts(base, "/copilot/question", "stream", { events: [{ text: 'data: {"type":"answer","content":"x","is_end":true}\r\n\r\n' }, { text: "data: [DONE]" }] });
    const reply = await fetch(`${base}/copilot/question`, { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify(question) });
    assert.equal(await reply.text(), 'data: {"type":"answer","content":"x","is_end":true}\r\n\r\ndata: [DONE]');
  });

  it("answers scripted streams by question, and each as many times as asked", async () => {
    await control(base, "POST", "/replies", {
      replies: [
        { path: "/copilot/question", stream: { question: "Tell me about yourself.", pieces: ["no"] }, times: 2 },
        { path: "/copilot/question", stream: { pieces: ["any"] } },
      ],
    });
    assert.equal(answerText((await ask(question)).events), "any");
    assert.equal(answerText((await ask({ ...question, question: "Tell me about yourself." })).events), "no");
    assert.equal(answerText((await ask({ ...question, question: "Tell me about yourself." })).events), "no");
    assert.deepEqual((await control(base, "GET", "/replies")).replies, []);
  });

  it("ends with an error event, or a system message", async () => {
    await queueScripts(
      base,
      "/copilot/question",
      "stream",
      { pieces: ["part"], end: false, error: { code: 5, message: "x" } },
      { events: [{ type: "system", content: "Quota exceeded", is_end: true }] },
    );
    assert.deepEqual((await ask(question)).events, [
      { type: "answer", content: "part", is_end: false },
      { code: 5, message: "x" },
    ]);
    assert.deepEqual((await ask(question)).events, [{ type: "system", content: "Quota exceeded", is_end: true }]);
  });

  it("cuts the connection after a number of events, or at a cut step", async () => {
    await queueScripts(base, "/copilot/question", "stream", { pieces: ["one", "two", "three"], cutAfter: 2, delayMs: 5 }, { pieces: ["one"], end: false, events: [{ cut: true }] });
    const first = await ask(question);
    assert.equal(first.broken, true);
    assert.deepEqual(first.events.map((e: any) => e.content), ["one", "two"]);
    const second = await ask(question);
    assert.equal(second.broken, true);
    assert.deepEqual(second.events, []);
  });

  it("holds a stream open at a waitFor step until the control API releases its name", async () => {
    await control(base, "POST", "/replies", { path: "/copilot/question", stream: { events: [{ type: "answer", content: "before", is_end: false }, { waitFor: "break" }, { cut: true }] } });
    const reply = await fetch(base + "/copilot/question", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify(question) });
    const reader = (reply.body as ReadableStream<Uint8Array>).getReader();
    let text = "";
    while (!text.includes("before")) {
      const { value, done } = await reader.read();
      assert.equal(done, false, "the stream ended before its wait");
      text += new TextDecoder().decode(value);
    }
    assert.deepEqual((await control(base, "GET", "/latches")).waiting, { break: 1 });
    assert.deepEqual(await control(base, "POST", "/latches/release", { name: "break" }), { released: "break", streams: 1 });
    await assert.rejects(async () => {
      for (;;) if ((await reader.read()).done) break;
    }, "the stream breaks off after the release");
    // A released name lets later streams pass at once; a reset closes it again.
    await control(base, "POST", "/replies", { path: "/copilot/question", stream: { events: [{ waitFor: "break" }], pieces: ["after"] } });
    assert.equal(answerText((await ask(question)).events), "after");
    await control(base, "POST", "/reset");
    assert.deepEqual((await control(base, "GET", "/latches")).waiting, {});
    await assert.rejects(control(base, "POST", "/latches/release", { name: "" }));
  });

  it("waits between events as scripted", async () => {
    await queueScripts(base, "/copilot/question", "stream", { pieces: ["a"], events: [{ delayMs: 150 }] });
    const started = Date.now();
    await ask(question);
    assert.ok(Date.now() - started >= 140);
  });

  it("splits characters of several bytes across writes, and the text still arrives whole", async () => {
    const text = "面试官问：什么是哈希表？😀 Ünïcödé";
    await queueScripts(base, "/copilot/question", "stream", { pieces: [text], chunkBytes: 3 });
    const result = await ask(question);
    assert.equal(answerText(result.events), text);
    assert.ok(result.chunks > 5, `the body came in ${result.chunks} chunks`);
  });

  it("answers a queued non-stream reply as JSON", async () => {
    await control(base, "POST", "/replies", { path: "/copilot/question", status: 200, body: { code: 5, message: "x" } });
    const result = await ask(question);
    assert.match(result.contentType, /application\/json/);
    assert.deepEqual(JSON.parse(result.raw[0]!), { code: 5, message: "x" });
  });

  it("refuses malformed scripts", async () => {
    for (const stream of [{ pieces: "x" }, { chunkBytes: 0 }, { error: { message: "no code" } }, { events: ["x"] }, { pieces: ["a"], times: 2 }]) {
      await assert.rejects(queueScripts(base, "/copilot/question", "stream", stream), /400/);
    }
    assert.deepEqual((await control(base, "GET", "/replies")).replies, []);
  });
});

describe("POST /copilot/candidate", () => {
  it("takes the candidate's speech of a record, and refuses without a session", async () => {
    const ok = await fetch(base + "/copilot/candidate", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify({ record_id: 7, result: "I led the team." }) });
    assert.equal(ok.status, 200);
    const refused = await fetch(base + "/copilot/candidate", { method: "POST", body: JSON.stringify({ record_id: 7, result: "x" }) });
    assert.equal(refused.status, 401);
    const { requests } = await control(base, "GET", "/requests?path=/copilot/candidate");
    assert.deepEqual(requests[0].body, { record_id: 7, result: "I led the team." });
  });
});

describe("GET /copilot/tool_image", () => {
  it("serves an image for a web address, scripted replies, and refuses other addresses and missing sessions", async () => {
    const address = "https://images.example/result.png?a=1&b=2";
    const image = await fetch(`${base}/copilot/tool_image?url=${encodeURIComponent(address)}`, { headers: { "jwt-token": token } });
    assert.equal(image.status, 200);
    assert.equal(image.headers.get("content-type"), "image/png");
    assert.deepEqual([...new Uint8Array(await image.arrayBuffer()).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);

    await control(base, "PUT", "/copilot/tool_images", { url: address, status: 404, contentType: "text/plain", base64: Buffer.from("gone").toString("base64") });
    assert.equal((await fetch(`${base}/copilot/tool_image?url=${encodeURIComponent(address)}`, { headers: { "jwt-token": token } })).status, 404);

    assert.equal((await fetch(`${base}/copilot/tool_image?url=${encodeURIComponent("file:///etc/passwd")}`, { headers: { "jwt-token": token } })).status, 400);
    assert.equal((await fetch(`${base}/copilot/tool_image?url=${encodeURIComponent(address)}`)).status, 401);
  });
});
