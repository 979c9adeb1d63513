// The translation stream over real HTTP: deltas then done from the phrase
// table or the marked fallback, kept on the record; the revision check,
// scripted failures and the hold that keeps streams waiting.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, resetAndSignIn, startTestStandin, waitFor } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(async () => {
  await standin.close();
});
beforeEach(async () => {
  token = await resetAndSignIn(base);
});

async function call(method: string, path: string, body?: unknown) {
  const reply = await fetch(`${base}${path}`, { method, headers: { "Content-Type": "application/json", "jwt-token": token }, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await reply.text();
  return { status: reply.status, type: reply.headers.get("content-type") ?? "", text };
}

async function record(languages = { question_translation_language: "zh-CN", answer_translation_language: "ja" }): Promise<number> {
  const reply = await call("POST", "/copilot/create", { company: "Acme", position: "Engineer", language_name: "英文", interview_type: 1, ...languages });
  return JSON.parse(reply.text).record_id;
}

function events(text: string): { event: string; data: any }[] {
  return text
    .split("\n\n")
    .filter((f) => f.trim())
    .map((f) => ({ event: /^event: (.*)$/m.exec(f)![1]!, data: JSON.parse(/^data: (.*)$/m.exec(f)![1]!) }));
}

describe("translation stream", () => {
  it("streams a growing translation and ends with done; the record keeps it", async () => {
    const id = await record();
    const reply = await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "What is a hash map?", translation_revision: 0 });
    assert.match(reply.type, /text\/event-stream/);
    const list = events(reply.text);
    assert.equal(list.at(-1)!.event, "done");
    assert.deepEqual(list.at(-1)!.data.translation, { record_id: id, kind: "question", source: "What is a hash map?", text: "什么是哈希表？", language: "zh-CN", revision: 0 });
    assert.ok(list.slice(0, -1).every((e) => e.event === "delta" && "什么是哈希表？".startsWith(e.data.translation.text)));
    const answer = events((await call("POST", "/copilot/translate", { record_id: id, kind: "answer", source: "A **bold** answer", translation_revision: 0 })).text);
    assert.equal(answer.at(-1)!.data.translation.text, "[ja] A **bold** answer");
    const detail = JSON.parse((await call("GET", `/copilot/detail?record_id=${id}`)).text);
    assert.equal(detail.translations.length, 2);
  });

  it("a stale revision, a kind that is off and a scripted error end in an error event; a cut ends without done", async () => {
    const id = await record({ question_translation_language: "zh-CN", answer_translation_language: "" });
    await control(base, "PUT", "/copilot/translation_settings", { record_id: id, question_translation_language: "en" });
    const stale = events((await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "Hi", translation_revision: 0 })).text);
    assert.deepEqual(stale, [{ event: "error", data: { message: "translation settings changed" } }]);
    const off = events((await call("POST", "/copilot/translate", { record_id: id, kind: "answer", source: "Hi", translation_revision: 1 })).text);
    assert.equal(off[0]!.event, "error");
    await queueScripts(base, "/copilot/translate", "stream", { error: "quota reached" }, { cutAfter: 1 }, { status: 503 });
    const failed = events((await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "Hello there", translation_revision: 1 })).text);
    assert.deepEqual(failed.at(-1), { event: "error", data: { message: "quota reached" } });
    const cut = events((await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "Hello there", translation_revision: 1 })).text);
    assert.deepEqual(cut.map((e) => e.event), ["delta"]);
    assert.equal((await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "Hello there", translation_revision: 1 })).status, 503);
  });

  it("held streams wait until released", async () => {
    const id = await record();
    await control(base, "PUT", "/copilot/translate/hold", { held: true });
    const pending = call("POST", "/copilot/translate", { record_id: id, kind: "question", source: "What is a hash map?", translation_revision: 0 });
    await waitFor(async () => (await control(base, "GET", "/copilot/translate/state")).waiting === 1, 15000, "a held stream");
    await control(base, "PUT", "/copilot/translate/hold", { held: false });
    assert.equal(events((await pending).text).at(-1)!.event, "done");
  });

  it("a stream scripted to hold after one delta stays open and silent until released, then ends with done", async () => {
    const id = await record();
    await queueScripts(base, "/copilot/translate", "stream", { holdAfter: 1 });
    const reply = await fetch(`${base}/copilot/translate`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "jwt-token": token },
      body: JSON.stringify({ record_id: id, kind: "question", source: "What is a hash map?", translation_revision: 0 }),
    });
    const reader = reply.body!.getReader();
    const first = new TextDecoder().decode((await reader.read()).value);
    assert.deepEqual(events(first).map((e) => e.event), ["delta"]);
    await waitFor(async () => (await control(base, "GET", "/copilot/translate/state")).waiting === 1, 15000, "the held stream");
    await control(base, "PUT", "/copilot/translate/hold", { held: false });
    let rest = "";
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) rest += new TextDecoder().decode(chunk.value);
    assert.equal(events(rest).at(-1)!.event, "done");
  });

  it("refuses without a session, for another user's record and without a source", async () => {
    const id = await record();
    assert.equal((await fetch(`${base}/copilot/translate`, { method: "POST", body: "{}" })).status, 401);
    assert.equal((await call("POST", "/copilot/translate", { record_id: id + 100, kind: "question", source: "x" })).status, 404);
    assert.equal((await call("POST", "/copilot/translate", { record_id: id, kind: "question", source: " " })).status, 400);
  });
});
