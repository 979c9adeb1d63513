// Session records over real HTTP: create, read, the lifecycle Ready → In progress → Finish,
// keep-alive calls, the language list, ownership and the sync short token.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { callAs, control, queueScripts, resetAndSignIn, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  token = await resetAndSignIn(base, "a@example.com");
});

const call = (method: string, path: string, body?: unknown, as = token) => callAs(base, as, method, path, body);

async function create(body: Record<string, unknown> = {}) {
  const reply = await call("POST", "/copilot/create", { company: "Acme", position: "Engineer", language_name: "英文", interview_type: 1, ...body });
  assert.equal(reply.status, 200);
  return reply.body.record_id as number;
}

const statusOf = async (id: number) => (await call("GET", `/copilot/detail?record_id=${id}`)).body.info.status;

describe("the record list", () => {
  type Listed = { id: number; company: string; position: string; status: number; start_time: number; duration: number };
  const list = async (query: string) => (await call("GET", `/copilot/record?${query}`)).body as { records: Listed[]; count: number };

  it("pages, searches, filters and sorts a seeded set", async () => {
    const { ids } = await control(base, "POST", "/copilot/seed", { token, count: 23, prefix: "Acme", statuses: [2, 1, 3, 4] });
    assert.equal(ids.length, 23);
    await control(base, "POST", "/copilot/seed", { token, count: 3, type: 2, prefix: "Quiz" });

    const first = await list("page=1&size=10&type=1");
    assert.equal(first.count, 23);
    assert.deepEqual(first.records.map((r) => r.company).slice(0, 2), ["Acme 023", "Acme 022"]);
    assert.deepEqual((await list("page=3&size=10&type=1")).records.map((r) => r.company), ["Acme 003", "Acme 002", "Acme 001"]);
    assert.deepEqual((await list("page=1&size=2&type=1&sort_order=asc")).records.map((r) => r.company), ["Acme 001", "Acme 002"]);
    assert.deepEqual((await list("page=9&size=10&type=1")).records, []);

    const cases: [string, number][] = [
      ["type=1&keyword=acme%2001", 10],
      ["type=1&keyword=%E5%90%8E%E7%AB%AF", 6],
      ["type=1&status=1", 6],
      ["type=1&status=3&keyword=Acme%20003", 1],
      ["type=2", 3],
      ["", 26],
    ];
    for (const [query, count] of cases) assert.equal((await list(`page=1&size=10&${query}`)).count, count, query);

    const ready = (await list("page=1&size=1&type=1&status=3&keyword=Acme%20003")).records[0]!;
    assert.equal(ready.duration, 0);
    const finished = (await list("page=1&size=1&type=1&keyword=Acme%20001")).records[0]!;
    assert.deepEqual([finished.status, finished.duration], [2, 600]);
  });

  it("deletes a record of its owner only", async () => {
    const { ids } = await control(base, "POST", "/copilot/seed", { token, count: 2 });
    const other = (await control(base, "POST", "/auth/session", { email: "b@example.com" })).token;
    assert.equal((await call("POST", "/copilot/delete", { record_id: ids[0] }, other)).status, 404);
    assert.equal((await call("POST", "/copilot/delete", { record_id: "x" })).status, 400);
    assert.equal((await call("POST", "/copilot/delete", { record_id: ids[0] })).status, 200);
    assert.deepEqual((await list("page=1&size=10")).records.map((r) => r.id), [ids[1]]);
    assert.equal((await call("GET", `/copilot/detail?record_id=${ids[0]}`)).status, 404);
  });

  it("refuses bad paging and bad seeds", async () => {
    for (const query of ["page=0", "size=101", "page=x", "status=-1"]) assert.equal((await call("GET", `/copilot/record?${query}`)).status, 400, query);
    for (const body of [{ token, count: 0 }, { token: "nope", count: 1 }, { token, count: 1, type: 3 }, { token, count: 1, statuses: [7] }]) {
      await assert.rejects(control(base, "POST", "/copilot/seed", body), /400/);
    }
  });
});

describe("session records", () => {
  it("runs Ready → In progress → Finish and refuses a second start or finish", async () => {
    const id = await create();
    const detail = await call("GET", `/copilot/detail?record_id=${id}`);
    assert.equal(detail.body.info.status, 3);
    assert.equal(detail.body.language_code, "en-US");
    assert.deepEqual(detail.body.details, []);

    const steps: [string, string, unknown, number, number][] = [
      ["POST", "/copilot/start", { record_id: id }, 200, 1],
      ["POST", "/copilot/start", { record_id: id }, 400, 1],
      ["GET", `/copilot/update_time?record_id=${id}`, undefined, 200, 1],
      ["POST", "/copilot/finish", { record_id: id }, 200, 2],
      ["POST", "/copilot/finish", { record_id: id }, 400, 2],
      ["POST", "/copilot/start", { record_id: id }, 400, 2],
    ];
    for (const [method, path, body, status, after] of steps) {
      const reply = await call(method, path, body);
      assert.equal(reply.status, status, `${method} ${path}`);
      assert.equal(await statusOf(id), after, `status after ${method} ${path}`);
    }
    const stored = (await control(base, "GET", "/copilot/records")).records[0];
    assert.equal(stored.update_time_calls, 1);
    assert.ok(stored.end_time >= stored.start_time && stored.start_time > 0);
  });

  it("finishes a Ready record and keeps written tests apart", async () => {
    const id = await create({ interview_type: 2, language_name: undefined });
    assert.equal((await call("POST", "/copilot/finish", { record_id: id })).status, 200);
    const list = await call("GET", "/copilot/record");
    assert.deepEqual(list.body.records.map((r: { type: number; status: number }) => [r.type, r.status]), [[2, 2]]);
    assert.equal(list.body.count, 1);
    assert.equal((await call("GET", "/copilot/record?type=1")).body.count, 0);
  });

  it("refuses bad input, other users' records and missing sessions", async () => {
    const cases: [string, string, unknown, number][] = [
      ["POST", "/copilot/create", { company: " ", position: "x", interview_type: 1 }, 400],
      ["POST", "/copilot/create", { company: "a", position: "x", interview_type: 1, language_name: "克林贡语" }, 400],
      ["POST", "/copilot/create", { company: "a", position: "x", interview_type: 9 }, 400],
      ["GET", "/copilot/detail?record_id=0", undefined, 400],
      ["GET", "/copilot/detail?record_id=1e3", undefined, 400],
      ["GET", "/copilot/detail?record_id=999", undefined, 404],
      ["POST", "/copilot/start", { record_id: "-1" }, 400],
    ];
    for (const [method, path, body, status] of cases) {
      assert.equal((await call(method, path, body)).status, status, `${method} ${path} ${JSON.stringify(body)}`);
    }
    const id = await create();
    const other = (await control(base, "POST", "/auth/session", { email: "b@example.com" })).token;
    assert.equal((await call("POST", "/copilot/start", { record_id: id }, other)).status, 404);
    assert.equal((await call("GET", "/copilot/languages", undefined, "")).status, 401);
    assert.equal(await statusOf(id), 3);
  });

  it("lists the languages and hands out short tokens", async () => {
    const languages = (await call("GET", "/copilot/languages")).body.languages;
    assert.ok(languages.some((l: { code: string }) => l.code === "en-US"));
    const a = (await call("GET", "/login/generate_short_token")).body.short_token;
    const b = (await call("GET", "/login/generate_short_token")).body.short_token;
    assert.match(a, /^[0-9a-f]{32}$/);
    assert.notEqual(a, b);
  });

  it("lets the control API set the service's pause", async () => {
    const id = await create();
    await call("POST", "/copilot/start", { record_id: id });
    await control(base, "POST", "/copilot/status", { record_id: id, status: 4 });
    assert.equal(await statusOf(id), 4);
  });
});

describe("stored details", () => {
  /** Asks a question and reads the whole stream (a cut stream reads as far as it got). */
  async function ask(body: Record<string, unknown>, as = token) {
    const reply = await fetch(base + "/copilot/question", {
      method: "POST",
      headers: { "jwt-token": as, accept: "text/event-stream" },
      body: JSON.stringify({ question_source: 2, copilot_mode: 1, enable_web_search: false, enable_calculator: false, ...body }),
    });
    await reply.text().catch(() => "");
  }
  const detailsOf = async (id: number) => (await call("GET", `/copilot/detail?record_id=${id}`)).body.details;

  it("keeps each question answered for a running record, with its thinking and fast-response flag", async () => {
    await control(base, "PUT", "/copilot/question/settings", { pieceDelayMs: 0 });
    const id = await create();
    await call("POST", "/copilot/start", { record_id: id });
    const before = Math.floor(Date.now() / 1000);
    await ask({ question: "What is a hash map?", record_id: id });
    await queueScripts(base, "/copilot/question", "stream", { think: "hm", pieces: ["Fast ", "one"], fastResponse: true });
    await ask({ question: "Why?", record_id: id, question_source: 3 });
    const details = await detailsOf(id);
    assert.equal(details.length, 2);
    assert.match(details[0].answer, /^## What is a hash map\?/);
    assert.match(details[0].think, /The interviewer asks/);
    assert.deepEqual(
      { ...details[0], answer: undefined, think: undefined, create_time: undefined },
      { question: "What is a hash map?", answer: undefined, think: undefined, create_time: undefined, role: 1, images: [], type: 2, tool_trace: { version: 1, tools: [] } },
    );
    assert.ok(details[0].create_time >= before);
    assert.deepEqual(
      { question: details[1].question, answer: details[1].answer, think: details[1].think, type: details[1].type, tool_trace: details[1].tool_trace },
      { question: "Why?", answer: "Fast one", think: "hm", type: 3, tool_trace: { version: 1, tools: [], fast_response: true } },
    );
  });

  it("keeps nothing for a record that does not run, another user's record, a cut stream or an error", async () => {
    await control(base, "PUT", "/copilot/question/settings", { pieceDelayMs: 0 });
    const ready = await create();
    await ask({ question: "Ready?", record_id: ready });
    const running = await create();
    await call("POST", "/copilot/start", { record_id: running });
    const other = (await control(base, "POST", "/auth/session", { email: "b@example.com" })).token;
    await ask({ question: "Not mine", record_id: running }, other);
    await queueScripts(base, "/copilot/question", "stream", { pieces: ["one", "two"], cutAfter: 1 }, { pieces: ["part"], end: false, error: { code: 5, message: "x" } });
    await ask({ question: "Cut", record_id: running });
    await ask({ question: "Error", record_id: running });
    await call("POST", "/copilot/finish", { record_id: running });
    await ask({ question: "Too late", record_id: running });
    assert.deepEqual(await detailsOf(ready), []);
    assert.deepEqual(await detailsOf(running), []);
  });

  it("lets the control API add details, and refuses malformed ones", async () => {
    const id = await create();
    const reply = await control(base, "POST", "/copilot/details", {
      record_id: id,
      details: [{ question: "Q1", answer: "A1", create_time: 100 }, { question: "<p>shot</p>", images: ["https://img.example/1.jpg"], role: 1, type: 4, create_time: 90 }],
    });
    assert.equal(reply.details.length, 2);
    const details = await detailsOf(id);
    assert.deepEqual(details[0], { question: "Q1", answer: "A1", create_time: 100, role: 1, images: [], type: 1, think: "", tool_trace: null });
    assert.deepEqual(details[1].images, ["https://img.example/1.jpg"]);
    for (const bad of [{ role: 3 }, { create_time: -1 }, { images: [1] }, { tool_trace: { tools: "x" } }, "text"]) {
      await assert.rejects(control(base, "POST", "/copilot/details", { record_id: id, details: [bad] }), /400/, JSON.stringify(bad));
    }
    await assert.rejects(control(base, "POST", "/copilot/details", { record_id: 999, details: [] }), /400/);
    assert.equal((await detailsOf(id)).length, 2);
  });
});

describe("translation capabilities", () => {
  it("answers protocol 2 and available by default, as the control API sets it, and only when signed in", async () => {
    assert.deepEqual((await call("GET", "/copilot/translation_capabilities")).body, { protocol_version: 2, available: true });
    await control(base, "PUT", "/copilot/translation_capabilities", { available: false });
    assert.deepEqual((await call("GET", "/copilot/translation_capabilities")).body, { protocol_version: 2, available: false });
    await control(base, "PUT", "/copilot/translation_capabilities", { protocol_version: 1 });
    assert.deepEqual((await call("GET", "/copilot/translation_capabilities")).body, { protocol_version: 1, available: false });
    assert.equal((await call("GET", "/copilot/translation_capabilities", undefined, "")).status, 401);
    await control(base, "POST", "/reset");
    token = (await control(base, "POST", "/auth/session", { email: "a@example.com" })).token;
    assert.deepEqual((await call("GET", "/copilot/translation_capabilities")).body, { protocol_version: 2, available: true });
  });
});

describe("fast response", () => {
  it("answers protocol 3 and available by default, as the control API sets it, and only when signed in", async () => {
    assert.deepEqual((await call("GET", "/copilot/fast_response_capabilities")).body, { protocol_version: 3, available: true });
    await control(base, "PUT", "/copilot/fast_response_capabilities", { protocol_version: 2 });
    assert.deepEqual((await call("GET", "/copilot/fast_response_capabilities")).body, { protocol_version: 2, available: true });
    await control(base, "PUT", "/copilot/fast_response_capabilities", { available: false });
    assert.deepEqual((await call("GET", "/copilot/fast_response_capabilities")).body, { protocol_version: 2, available: false });
    await assert.rejects(control(base, "PUT", "/copilot/fast_response_capabilities", { available: "yes" }), /400/);
    assert.equal((await call("GET", "/copilot/fast_response_capabilities", undefined, "")).status, 401);
    await control(base, "POST", "/reset");
    token = (await control(base, "POST", "/auth/session", { email: "a@example.com" })).token;
    assert.deepEqual((await call("GET", "/copilot/fast_response_capabilities")).body, { protocol_version: 3, available: true });
  });

  it("keeps the record's setting in its info and refuses bad input, finished records and others' records", async () => {
    const id = await create();
    const fastOf = async () => (await call("GET", `/copilot/detail?record_id=${id}`)).body.info.fast_response;
    assert.equal(await fastOf(), false);
    const on = await call("POST", "/copilot/fast_response_settings", { record_id: id, fast_response: true });
    assert.deepEqual([on.status, on.body], [200, { record_id: id, fast_response: true }]);
    assert.equal(await fastOf(), true);
    assert.equal((await control(base, "GET", "/copilot/records")).records[0].fast_response, true);

    const other = (await control(base, "POST", "/auth/session", { email: "b@example.com" })).token;
    const refused: [unknown, number, string?][] = [
      [{ record_id: id, fast_response: "no" }, 400],
      [{ record_id: id }, 400],
      [{ fast_response: false }, 400],
      [{ record_id: id, fast_response: false }, 404, other],
    ];
    for (const [body, status, as] of refused) {
      assert.equal((await call("POST", "/copilot/fast_response_settings", body, as)).status, status, JSON.stringify(body));
    }
    assert.equal(await fastOf(), true);

    // Switching on while the service says it is unavailable is refused; switching off still works.
    await control(base, "PUT", "/copilot/fast_response_capabilities", { available: false });
    assert.equal((await call("POST", "/copilot/fast_response_settings", { record_id: id, fast_response: false })).status, 200);
    assert.equal((await call("POST", "/copilot/fast_response_settings", { record_id: id, fast_response: true })).status, 400);
    assert.equal(await fastOf(), false);

    await call("POST", "/copilot/finish", { record_id: id });
    assert.equal((await call("POST", "/copilot/fast_response_settings", { record_id: id, fast_response: false })).status, 400);
  });
});
