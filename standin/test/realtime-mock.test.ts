// Mock interviews over real HTTP: sessions, the streamed interviewer turns,
// finishing with its report, the list and the detail.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { mockClosing, mockEndedMessage, mockQuestions, mockWelcome } from "../src/routes/realtime-mock.js";
import { control, resetAndSignIn, signedInToken, startTestStandin, waitFor } from "./helpers.js";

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
  await control(base, "PUT", "/realtime_mock/settings", { pieceDelayMs: 0, reportDelayMs: 50 });
});

async function call(method: string, path: string, body?: unknown, as = token): Promise<{ status: number; body: any }> {
  const reply = await fetch(base + path, {
    method,
    headers: { "jwt-token": as, ...(body === undefined ? {} : { "Content-Type": "application/json" }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

async function create(position = "Backend Engineer", as = token): Promise<number> {
  const reply = await call("POST", "/realtime_mock/sessions", { position }, as);
  assert.equal(reply.status, 200, JSON.stringify(reply.body));
  return reply.body.data.session_id;
}

/** Sends a turn and reads the reply's data lines as they arrive. */
async function turn(id: number, message: string): Promise<{ status: number; lines: string[]; text: string; contentType: string }> {
  const reply = await fetch(`${base}/realtime_mock/${id}/chat`, {
    method: "POST",
    headers: { "jwt-token": token, "Content-Type": "application/json" },
    body: JSON.stringify({ message, duration: 7 }),
  });
  const body = await reply.text();
  const lines = body.split("\n").filter((line) => line.startsWith("data:")).map((line) => line.slice(5).trim());
  const text = lines
    .filter((line) => line !== "[DONE]")
    .map((line) => JSON.parse(line) as { content?: string })
    .map((chunk) => chunk.content ?? "")
    .join("");
  return { status: reply.status, lines, text, contentType: reply.headers.get("content-type") ?? "" };
}

describe("mock interview sessions", () => {
  it("a new session carries its id and the welcome, which opens the record's conversation", async () => {
    const reply = await call("POST", "/realtime_mock/sessions", { position: "Data Engineer" });
    assert.equal(reply.status, 200);
    assert.equal(reply.body.data.welcome_message, mockWelcome("Data Engineer"));
    const detail = await call("GET", `/realtime_mock/detail?record_id=${reply.body.data.session_id}`);
    assert.deepEqual(
      detail.body.details.map((d: { type: number; content: string }) => [d.type, d.content]),
      [[1, mockWelcome("Data Engineer")]],
    );
    assert.equal(detail.body.info.position, "Data Engineer");
    assert.equal(detail.body.info.status, 0);
  });

  it("a second session while one is active answers 1213; after finishing, a new one starts", async () => {
    const first = await create();
    const again = await call("POST", "/realtime_mock/sessions", { position: "QA Engineer" });
    assert.equal(again.status, 400);
    assert.equal(again.body.code, 1213);
    assert.equal((await call("POST", "/realtime_mock/finish", { record_id: first })).status, 200);
    assert.notEqual(await create("QA Engineer"), first);
  });

  it("refuses a blank position, a missing session and another user's records", async () => {
    assert.equal((await call("POST", "/realtime_mock/sessions", { position: "  " })).status, 400);
    assert.equal((await call("POST", "/realtime_mock/sessions", { position: "X" }, "bw_nobody")).status, 401);
    const id = await create();
    const other = await signedInToken(base, "other@example.com");
    assert.equal((await call("GET", `/realtime_mock/detail?record_id=${id}`, undefined, other)).status, 404);
    assert.equal((await call("POST", "/realtime_mock/finish", { record_id: id }, other)).status, 404);
    assert.equal((await call("GET", "/realtime_mock/detail?record_id=abc")).status, 400);
  });
});

describe("mock interview turns", () => {
  it("stream the reply in data lines ended by {done: true} and [DONE]", async () => {
    const id = await create();
    const reply = await turn(id, "I build payment systems in Go and Rust");
    assert.equal(reply.status, 200);
    assert.match(reply.contentType, /^text\/event-stream/);
    assert.ok(reply.lines.length > 3, "the reply comes in pieces");
    assert.deepEqual(reply.lines.slice(-2), [JSON.stringify({ content: "", done: true }), "[DONE]"]);
    assert.equal(reply.text, `Thank you. You said: "I build payment systems in Go and Rust". ${mockQuestions[0]}`);
  });

  it("a scripted reply writes its comment before every piece, holds open and silent after its pieces until released, and is kept only once whole", async () => {
    const id = await create();
    await control(base, "POST", "/replies", { path: `/realtime_mock/${id}/chat`, stream: { holdAfter: 2, comment: "ping", latch: "turn" } });
    const reply = await fetch(`${base}/realtime_mock/${id}/chat`, {
      method: "POST",
      headers: { "jwt-token": token, "Content-Type": "application/json" },
      body: JSON.stringify({ message: "I build payment systems in Go and Rust", duration: 7 }),
    });
    const reader = reply.body!.getReader();
    let text = "";
    while ((text.match(/^data: /gm) ?? []).length < 2) text += new TextDecoder().decode((await reader.read()).value);
    await waitFor(async () => (await control(base, "GET", "/latches")).waiting.turn === 1, 15000, "the held reply");
    const before = (await call("GET", `/realtime_mock/detail?record_id=${id}`)).body.details.length;
    await control(base, "POST", "/latches/release", { name: "turn" });
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) text += new TextDecoder().decode(chunk.value);
    const lines = text.split("\n").filter((line) => line !== "");
    assert.equal(lines[0], ": ping");
    assert.ok(lines.filter((line) => line === ": ping").length >= 3);
    assert.equal(lines.at(-1), "data: [DONE]");
    assert.equal((await call("GET", `/realtime_mock/detail?record_id=${id}`)).body.details.length, before + 1);
  });

  it("ask the fixed questions in order, follow up a short answer without moving on, then close", async () => {
    const id = await create();
    const replies: string[] = [];
    for (const answer of ["I build payment systems", "Yes", "I listen first and then decide together", "The team and the product", "That is all from me"]) {
      replies.push((await turn(id, answer)).text);
    }
    assert.deepEqual(replies, [
      `Thank you. You said: "I build payment systems". ${mockQuestions[0]}`,
      `Could you say more about "Yes"? Please give a concrete example.`,
      `Thank you. You said: "I listen first and then decide together". ${mockQuestions[1]}`,
      `Thank you. You said: "The team and the product". ${mockQuestions[2]}`,
      `Thank you. You said: "That is all from me". ${mockClosing}`,
    ]);
    const detail = await call("GET", `/realtime_mock/detail?record_id=${id}`);
    const types = detail.body.details.map((d: { type: number }) => d.type);
    assert.deepEqual(types, [1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1]);
    assert.equal(detail.body.info.status, 1);
    const [stored] = (await control(base, "GET", "/realtime_mock/records")).records;
    assert.deepEqual(stored.turns[0], { message: "I build payment systems", duration: 7 });
  });

  it("a turn for an ended interview answers 1001 with the ended message", async () => {
    const id = await create();
    await call("POST", "/realtime_mock/finish", { record_id: id });
    const reply = await call("POST", `/realtime_mock/${id}/chat`, { message: "Hello there my friend", duration: 1 });
    assert.equal(reply.status, 400);
    assert.deepEqual(reply.body, { code: 1001, message: mockEndedMessage });
    assert.equal((await call("POST", "/realtime_mock/finish", { record_id: id })).body.message, mockEndedMessage);
  });
});

describe("finished mock interviews", () => {
  it("read 'generating' until the report exists, then finished with a report entry", async () => {
    const id = await create("Frontend Engineer");
    await turn(id, "I build design systems in React");
    const finished = await call("POST", "/realtime_mock/finish", { record_id: id });
    assert.equal(finished.body.status, 2);
    const detail = await waitFor(async () => {
      const d = await call("GET", `/realtime_mock/detail?record_id=${id}`);
      return d.body.info.status === 3 ? d.body : null;
    });
    const report = detail.details.at(-1);
    assert.equal(report.type, 3);
    assert.match(report.content, /^## Mock interview report: Frontend Engineer/);
    assert.match(report.content, /Answers given: 1/);
    assert.ok(detail.info.end_time >= detail.info.start_time);
  });

  it("list newest first, page by page, with the count", async () => {
    const ids: number[] = [];
    for (const position of ["A", "B", "C"]) {
      const id = await create(position);
      ids.push(id);
      await call("POST", "/realtime_mock/finish", { record_id: id });
    }
    const first = await call("GET", "/realtime_mock/record?page=1&size=2");
    assert.equal(first.body.count, 3);
    assert.deepEqual(first.body.records.map((r: { id: number }) => r.id), [ids[2], ids[1]]);
    assert.deepEqual(Object.keys(first.body.records[0]).sort(), ["end_time", "id", "position", "start_time", "status"]);
    const second = await call("GET", "/realtime_mock/record?page=2&size=2");
    assert.deepEqual(second.body.records.map((r: { position: string }) => r.position), ["A"]);
    assert.equal((await call("GET", "/realtime_mock/record?page=1&size=500")).status, 400);
  });
});
