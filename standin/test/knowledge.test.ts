// Knowledge groups, their items and imports over real HTTP, and hot-word libraries.
import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { readXlsx, writeDocx, writeXlsx } from "../src/office-files.js";
import { cutIntoPieces } from "../src/routes/knowledge.js";
import { callAs, control, printedPdf, queueScripts, resetAndSignIn, startTestStandin, waitFor } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  token = await resetAndSignIn(base, "k@example.com");
});

const call = (method: string, path: string, body?: unknown, as = token) => callAs(base, as, method, path, body);

async function upload(groupId: number, name: string, data: Buffer) {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(data)]), name);
  form.append("group_id", String(groupId));
  const reply = await fetch(base + "/knowledge/import/preview", { method: "POST", headers: { "jwt-token": token }, body: form });
  return { status: reply.status, body: await reply.json() };
}

async function group(type: "qa" | "document", name = "Backend") {
  const reply = await call("POST", "/knowledge/group/upsert", { id: 0, group_name: name, knowledge_type: type });
  assert.equal(reply.status, 200);
  return reply.body.id as number;
}

/** A one-page PDF whose compressed content stream shows the lines. */
function pdfOf(lines: string[]): Buffer {
  const ops = lines.map((l, i) => `BT /F1 12 Tf 72 ${720 - i * 20} Td (${l.replace(/[()\\]/g, "\\$&")}) Tj ET`).join("\n");
  const stream = deflateSync(Buffer.from(ops, "latin1"));
  return Buffer.concat([
    Buffer.from("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"),
    Buffer.from("3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R >> endobj\n"),
    Buffer.from(`4 0 obj << /Length ${stream.length} /Filter /FlateDecode >> stream\n`),
    stream,
    Buffer.from("\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
  ]);
}

describe("knowledge groups", () => {
  it("creates, renames, lists with counts and deletes groups; another user's group reads as absent", async () => {
    const qa = await group("qa");
    const doc = await group("document", "Docs");
    assert.equal((await call("POST", "/knowledge/qa/insert", { group_id: qa, question: "Q1", answer: "A1" })).status, 200);
    assert.equal((await call("POST", "/knowledge/group/upsert", { id: qa, group_name: "  Renamed " })).status, 200);
    const list = await call("GET", "/knowledge/group/list?page=1&size=100");
    assert.equal(list.body.total, 2);
    const [first, second] = list.body.list;
    assert.deepEqual([first.id, first.knowledge_type, first.chunk_count], [doc, "document", 0]);
    assert.deepEqual([second.group_name, second.qa_count, second.content_count], ["Renamed", 1, 1]);
    assert.ok(second.last_content_updated_at > 0);

    const other = (await control(base, "POST", "/auth/session", { email: "other@example.com" })).token;
    assert.equal((await call("GET", "/knowledge/group/list?page=1&size=100", undefined, other)).body.total, 0);
    assert.equal((await call("POST", "/knowledge/group/delete", { id: qa }, other)).status, 404);
    assert.equal((await call("POST", "/knowledge/group/delete", { id: qa })).status, 200);
    assert.equal((await call("GET", `/knowledge/qa/list?page=1&size=10&group_id=${qa}`)).status, 404);
  });

  it("refuses a blank name, an unknown type, a type change, a page size above 100 and no session", async () => {
    const qa = await group("qa");
    const cases: [string, string, unknown, number][] = [
      ["POST", "/knowledge/group/upsert", { id: 0, group_name: "  ", knowledge_type: "qa" }, 400],
      ["POST", "/knowledge/group/upsert", { id: 0, group_name: "X", knowledge_type: "faq" }, 400],
      ["POST", "/knowledge/group/upsert", { id: qa, group_name: "X", knowledge_type: "document" }, 400],
      ["GET", "/knowledge/group/list?page=1&size=101", undefined, 400],
      ["GET", "/knowledge/group/list?page=0&size=10", undefined, 400],
    ];
    for (const [method, path, body, status] of cases) assert.equal((await call(method, path, body)).status, status, `${path} ${JSON.stringify(body)}`);
    assert.equal((await call("GET", "/knowledge/group/list?page=1&size=10", undefined, "")).status, 401);
  });

  it("pages through more than 100 seeded groups, newest first", async () => {
    const { ids } = await control(base, "POST", "/knowledge/groups", { token, count: 101, prefix: "Seed" });
    assert.equal(ids.length, 101);
    const first = await call("GET", "/knowledge/group/list?page=1&size=100");
    const second = await call("GET", "/knowledge/group/list?page=2&size=100");
    assert.equal(first.body.total, 101);
    assert.equal(first.body.list.length, 100);
    assert.equal(first.body.list[0].group_name, "Seed 101");
    assert.deepEqual(second.body.list.map((g: { group_name: string }) => g.group_name), ["Seed 001"]);
  });
});

describe("knowledge items", () => {
  it("adds, edits, searches, pages and deletes question-answer pairs", async () => {
    const qa = await group("qa");
    for (let i = 1; i <= 12; i++) await call("POST", "/knowledge/qa/insert", { group_id: qa, question: `Question ${i}`, answer: i === 7 ? "About Kafka" : `Answer ${i}` });
    const page2 = await call("GET", `/knowledge/qa/list?page=2&size=10&group_id=${qa}`);
    assert.equal(page2.body.total, 12);
    assert.equal(page2.body.list.length, 2);
    const found = await call("GET", `/knowledge/qa/list?page=1&size=10&group_id=${qa}&keyword=kafka`);
    assert.deepEqual(found.body.list.map((q: { question: string }) => q.question), ["Question 7"]);
    const id = found.body.list[0].id;
    assert.equal((await call("POST", "/knowledge/qa/upsert", { id, question: " Edited ", answer: " Yes " })).status, 200);
    const edited = await call("GET", `/knowledge/qa/list?page=1&size=10&group_id=${qa}&keyword=edited`);
    assert.deepEqual([edited.body.list[0].question, edited.body.list[0].answer], ["Edited", "Yes"]);
    assert.equal((await call("POST", "/knowledge/qa/delete", { ids: [id] })).status, 200);
    assert.equal((await call("GET", `/knowledge/qa/list?page=1&size=10&group_id=${qa}`)).body.total, 11);
  });

  it("holds at most 80 items of at most 400 code points (question and answer together)", async () => {
    const qa = await group("qa");
    const doc = await group("document");
    const q250 = "q".repeat(250);
    assert.equal((await call("POST", "/knowledge/qa/insert", { group_id: qa, question: q250, answer: "a".repeat(151) })).status, 400);
    assert.equal((await call("POST", "/knowledge/qa/insert", { group_id: qa, question: q250, answer: "a".repeat(150) })).status, 200);
    assert.equal((await call("POST", "/knowledge/document/chunk/upsert", { group_id: doc, content: "😀".repeat(400) })).status, 200);
    assert.equal((await call("POST", "/knowledge/document/chunk/upsert", { group_id: doc, content: "😀".repeat(401) })).status, 400);
    for (let i = 1; i < 80; i++) assert.equal((await call("POST", "/knowledge/qa/insert", { group_id: qa, question: `Q${i}`, answer: "A" })).status, 200);
    const full = await call("POST", "/knowledge/qa/insert", { group_id: qa, question: "One more", answer: "A" });
    assert.equal(full.status, 400);
    assert.match(full.body.message, /at most 80 items/);
    // Pairs go into qa groups only, pieces into document groups only.
    assert.equal((await call("POST", "/knowledge/qa/insert", { group_id: doc, question: "Q", answer: "A" })).status, 400);
    assert.equal((await call("GET", `/knowledge/document/chunk/list?page=1&size=10&group_id=${qa}`)).status, 400);
  });
});

describe("knowledge imports", () => {
  it("serves the question template as a real workbook and as CSV, as attachments", async () => {
    const xlsx = await fetch(base + "/knowledge/import/template?format=xlsx", { headers: { "jwt-token": token } });
    assert.equal(xlsx.status, 200);
    assert.match(xlsx.headers.get("content-type") ?? "", /spreadsheetml/);
    assert.match(xlsx.headers.get("content-disposition") ?? "", /knowledge_qa_template\.xlsx/);
    const rows = readXlsx(Buffer.from(await xlsx.arrayBuffer()));
    assert.deepEqual(rows?.[0], ["question", "answer"]);
    assert.equal(rows?.length, 3);
    const csv = await fetch(base + "/knowledge/import/template?format=csv", { headers: { "jwt-token": token } });
    assert.match(await csv.text(), /^\uFEFF?question,answer\r\n/);
    assert.equal((await call("GET", "/knowledge/import/template?format=pdf")).status, 400);
  });

  it("previews question-answer pairs from CSV and .xlsx files with warnings, and imports them directly", async () => {
    const qa = await group("qa");
    const csv = await upload(qa, "data.CSV", Buffer.from('question,answer\r\n"What is, really, a heap?","A tree"\r\nNo answer here,\r\n\r\n'));
    assert.equal(csv.status, 200);
    assert.deepEqual(csv.body.qa_pairs, [{ question: "What is, really, a heap?", answer: "A tree" }, { question: "No answer here", answer: "" }]);
    assert.equal(csv.body.warnings.length, 1);
    const xlsx = await upload(qa, "book.xlsx", writeXlsx([["question", "answer"], ["Q1", "A1"], ["Q2", "A2"]]));
    assert.deepEqual(xlsx.body.qa_pairs, [{ question: "Q1", answer: "A1" }, { question: "Q2", answer: "A2" }]);
    assert.equal((await upload(qa, "notes.TXT", Buffer.from("x"))).status, 400);
    assert.equal((await upload(qa, "old.xls", Buffer.from("x"))).status, 400);

    const confirm = await call("POST", "/knowledge/import/confirm", { group_id: qa, type: "qa", source_file_name: "book.xlsx", qa_pairs: [...xlsx.body.qa_pairs, { question: "Blank", answer: " " }] });
    assert.equal(confirm.status, 200);
    assert.equal(confirm.body.inserted_count, 2);
    assert.deepEqual(confirm.body.failed_items.map((f: { index: number }) => f.index), [2]);
    assert.equal(confirm.body.task_id, undefined);
  });

  it("cuts pieces from .docx and PDF text and imports them as a background task the client polls", async () => {
    const doc = await group("document");
    const long = "Kafka keeps ordered logs. ".repeat(20).trim();
    const docx = await upload(doc, "guide.docx", writeDocx(["Introduction", long, "", "Closing words"]));
    assert.equal(docx.status, 200);
    assert.ok(docx.body.chunks.length >= 2);
    assert.ok(docx.body.chunks.every((c: { content: string }) => [...c.content].length <= 400));
    const lines = ["Redis is an in-memory store.", "Flink (streams) processes events."];
    for (const pdf of [pdfOf(lines), await printedPdf(lines)]) {
      const preview = await upload(doc, "notes.PDF", pdf);
      assert.deepEqual(preview.body.chunks, [{ content: lines.join("\n") }]);
    }

    await control(base, "POST", "/knowledge/import", { stepMs: 5 });
    const confirm = await call("POST", "/knowledge/import/confirm", { group_id: doc, type: "document", source_file_name: "guide.docx", chunks: docx.body.chunks });
    assert.equal(confirm.body.status, "running");
    assert.equal(confirm.body.total_count, docx.body.chunks.length);
    const done = await waitFor(async () => {
      const task = (await call("GET", `/knowledge/import/task?task_id=${confirm.body.task_id}`)).body;
      return task.status === "success" ? task : null;
    }, 15000, "the import task to finish");
    assert.equal(done.inserted_count, docx.body.chunks.length);
    assert.equal(done.processed_count, done.total_count);
    assert.equal((await call("GET", `/knowledge/document/chunk/list?page=1&size=10&group_id=${doc}`)).body.total, docx.body.chunks.length);
  });

  it("a task can be made to fail and polls to error", async () => {
    const doc = await group("document");
    await control(base, "POST", "/knowledge/import", { stepMs: 5 });
    await queueScripts(base, "/knowledge/import/confirm", "fault", { message: "Disk full" });
    await control(base, "POST", "/replies", { path: "/knowledge/import/task", status: 500, body: { code: 1005, message: "The task status is not available right now" } });
    const confirm = await call("POST", "/knowledge/import/confirm", { group_id: doc, type: "document", source_file_name: "a.pdf", chunks: [{ content: "one" }, { content: "two" }] });
    assert.equal((await call("GET", `/knowledge/import/task?task_id=${confirm.body.task_id}`)).status, 500);
    const failed = await waitFor(async () => {
      const task = (await call("GET", `/knowledge/import/task?task_id=${confirm.body.task_id}`)).body;
      return task.status === "failed" ? task : null;
    }, 15000, "the import task to fail");
    assert.equal(failed.error_message, "Disk full");
    assert.equal(failed.processed_count, 1);
  });

  it("cuts long paragraphs at the limit and joins short ones", () => {
    assert.deepEqual(cutIntoPieces(["a".repeat(10), "b".repeat(10)], 25), ["a".repeat(10) + "\n" + "b".repeat(10)]);
    assert.deepEqual(cutIntoPieces(["x".repeat(30), "  ", "y"], 12), ["x".repeat(12), "x".repeat(12), "x".repeat(6), "y"]);
  });
});

describe("hot-word libraries", () => {
  it("creates, renames, lists, searches by name or word, and deletes libraries", async () => {
    const a = (await call("POST", "/hotword/group/upsert", { group_name: "Interview at Acme" })).body.id;
    const b = (await call("POST", "/hotword/group/upsert", { group_name: "Streaming" })).body.id;
    await call("POST", "/hotword/batch_upsert", { group_id: b, words: [{ word: "Kafka", pinned: true }, { word: "Flink", pinned: false }] });
    assert.equal((await call("POST", "/hotword/group/upsert", { id: a, group_name: "Acme" })).status, 200);
    const all = await call("GET", "/hotword/group/list?page=1&size=100");
    assert.equal(all.body.count, 2);
    assert.deepEqual(all.body.list.map((l: { group_name: string; word_count: number; pinned_count: number; enabled: boolean }) => [l.group_name, l.word_count, l.pinned_count, l.enabled]), [
      ["Streaming", 2, 1, true],
      ["Acme", 0, 0, true],
    ]);
    assert.deepEqual((await call("GET", "/hotword/group/list?page=1&size=100&keyword=KAFKA")).body.list.map((l: { id: number }) => l.id), [b]);
    assert.equal((await call("POST", "/hotword/group/upsert", { group_name: "x".repeat(41) })).status, 400);
    assert.equal((await call("POST", "/hotword/group/delete", { id: a })).status, 200);
    assert.equal((await call("GET", `/hotword/list?group_id=${a}`)).status, 404);
  });

  it("batch upsert adds and re-pins words without regard to case; delete removes them", async () => {
    const id = (await call("POST", "/hotword/group/upsert", { group_name: "Words" })).body.id;
    await call("POST", "/hotword/batch_upsert", { group_id: id, words: [{ word: "Kafka", pinned: false }, { word: "Flink", pinned: false }] });
    await call("POST", "/hotword/delete", { group_id: id, words: ["flink"] });
    await call("POST", "/hotword/batch_upsert", { group_id: id, words: [{ word: "kafka", pinned: true }, { word: "Redis  7", pinned: false }] });
    assert.deepEqual((await call("GET", `/hotword/list?group_id=${id}`)).body.list, [
      { word: "kafka", pinned: true },
      { word: "Redis 7", pinned: false },
    ]);
    assert.equal((await call("POST", "/hotword/batch_upsert", { group_id: id, words: [{ word: "w".repeat(41), pinned: false }] })).status, 400);
  });

  it("pages through more than 100 seeded libraries", async () => {
    await control(base, "POST", "/hotwords/groups", { token, count: 101 });
    const second = await call("GET", "/hotword/group/list?page=2&size=100");
    assert.equal(second.body.count, 101);
    assert.deepEqual(second.body.list.map((l: { group_name: string }) => l.group_name), ["Library 001"]);
  });
});
