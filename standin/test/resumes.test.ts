// Resumes (both stored forms), the import of real PDF and DOCX files, the
// streamed diagnosis with its faults and history, and guides built in the
// background, over real HTTP.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { writeDocx } from "../src/office-files.js";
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
  token = await resetAndSignIn(base, "r@example.com");
});

const call = (method: string, path: string, body?: unknown) => callAs(base, token, method, path, body);

async function importFile(name: string, data: Buffer) {
  const form = new FormData();
  form.append("file", new Blob([new Uint8Array(data)]), name);
  form.append("model_key", "VolcDoubaoResumeImport");
  const reply = await fetch(base + "/resume/import_file", { method: "POST", headers: { "jwt-token": token }, body: form });
  return { status: reply.status, body: await reply.json() };
}

/** The data texts of an event stream, and whether it ended normally. */
async function readStream(body: unknown): Promise<{ events: Record<string, unknown>[]; cut: boolean }> {
  const reply = await fetch(base + "/resume/diagnose", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify(body) });
  assert.match(reply.headers.get("content-type") ?? "", /^text\/event-stream/);
  let text = "";
  let cut = false;
  const reader = reply.body!.getReader();
  const decoder = new TextDecoder();
  try {
    for (let part = await reader.read(); !part.done; part = await reader.read()) text += decoder.decode(part.value, { stream: true });
  } catch {
    cut = true;
  }
  const events = text.split("\n\n").filter((f) => f.startsWith("data: ")).map((f) => JSON.parse(f.slice(6)));
  return { events, cut };
}

const lines = ["Name: Ada Lovelace", "Education: Cambridge, Mathematics, 硕士", "Work: Built the analytical engine's programs", "Project: Notes on the engine", "with a long second line"];
const expected = {
  name: "Ada Lovelace",
  education: [{ school: "Cambridge", major: "Mathematics", degree: "硕士" }],
  work_experience: ["Built the analytical engine's programs"],
  project_experience: ["Notes on the engine with a long second line"],
};

describe("resumes", () => {
  it("lists both stored forms, saves new and existing resumes and keeps the example", async () => {
    await control(base, "POST", "/resumes", { token, resume: { name: "Old", resume_type: 2, project: ["工作经历：A", "项目经历：B"] } });
    const created = await call("POST", "/resume/save", { resume_id: 0, name: "New", education: [], work_experience: ["W"], project_experience: [], project: ["工作经历：W"] });
    assert.equal(created.status, 200);
    const list = (await call("GET", "/resume/list")).body.resume;
    assert.deepEqual(list.map((r: { name: string }) => r.name), ["Old", "New"]);
    assert.deepEqual(list[0].project, ["工作经历：A", "项目经历：B"]);
    assert.equal(list[0].work_experience, undefined);
    assert.deepEqual(list[1].work_experience, ["W"]);
    const again = await call("POST", "/resume/save", { resume_id: created.body.resume_id, name: "Renamed", education: [], work_experience: [], project_experience: ["P"], project: [] });
    assert.equal(again.body.resume_id, created.body.resume_id);
    assert.equal((await call("GET", "/resume/list")).body.resume.length, 2);
    assert.equal((await call("POST", "/resume/delete", { resume_id: list[0].id })).status, 403);
    assert.equal((await call("POST", "/resume/delete", { resume_id: created.body.resume_id })).status, 200);
    assert.equal((await call("GET", "/resume/list")).body.resume.length, 1);
    assert.equal((await call("POST", "/resume/save", { resume_id: 0, name: "X", work_experience: ["1", "2", "3", "4"] })).status, 400);
  });

  it("reads a PDF printed by a browser and a DOCX into the same draft", async () => {
    const pdf = await importFile("cv.pdf", await printedPdf(lines));
    assert.equal(pdf.status, 200);
    assert.match(pdf.body.data.draft_id, /^draft-/);
    assert.deepEqual({ ...pdf.body.data.parsed_resume, id: undefined, resume_type: undefined }, { ...expected, id: undefined, resume_type: undefined });
    const docx = await importFile("cv.final.docx", writeDocx(lines));
    assert.deepEqual(docx.body.data.parsed_resume.work_experience, expected.work_experience);
    assert.equal((await importFile("cv.txt", Buffer.from("Name: x"))).status, 400);
    assert.equal((await importFile("broken.pdf", Buffer.from("%PDF-1.4 nothing"))).status, 422);
  });
});

describe("diagnosis", () => {
  const body = { resume_info: { name: "Me", work_experience: ["Built things"], project_experience: [], project: ["工作经历：Built things"], education: [], resume_id: 0 }, job_desc: "Go developer" };

  it("streams a Markdown review that ends with is_end and stores it", async () => {
    const { id } = { id: (await call("POST", "/resume/save", { resume_id: 0, name: "Me", work_experience: ["Built things"] })).body.resume_id };
    const { events, cut } = await readStream({ ...body, resume_info: { ...body.resume_info, resume_id: id } });
    assert.equal(cut, false);
    assert.ok(events.length > 3);
    assert.equal(events.at(-1)!.is_end, true);
    assert.ok(events.slice(0, -1).every((e) => e.is_end === false && e.code === 0));
    const text = events.map((e) => e.content).join("");
    assert.match(text, /## Overall/);
    assert.match(text, /Go developer/);
    const history = (await call("GET", `/resume/${id}/diagnosis/history?page=1&size=10`)).body;
    assert.equal(history.total, 1);
    assert.equal(history.list[0].result, text);
    assert.equal((await call("GET", "/resume/diagnosis/history?page=1&size=10")).body.total, 1);
    assert.equal((await call("GET", `/resume/diagnosis/${history.list[0].id}`)).body.job_desc, "Go developer");
    assert.equal((await control(base, "GET", "/resume/diagnose/streams")).streams[0].state, "completed");
  });

  it("cuts a stream, fails one with an error event and refuses one", async () => {
    await queueScripts(base, "/resume/diagnose", "stream", { cutAfter: 2 });
    const cutRun = await readStream(body);
    assert.equal(cutRun.events.length, 2);
    assert.ok(cutRun.events.every((e) => e.is_end === false));
    await queueScripts(base, "/resume/diagnose", "stream", { cutAfter: 1, error: "Model busy" });
    const failed = await readStream(body);
    assert.deepEqual(failed.events.at(-1), { type: "error", code: 1005, message: "Model busy" });
    await queueScripts(base, "/resume/diagnose", "stream", { status: 429, message: "Slow down" });
    const refused = await call("POST", "/resume/diagnose", body);
    assert.deepEqual([refused.status, refused.body.message], [429, "Slow down"]);
    assert.equal((await call("GET", "/resume/diagnosis/history?page=1&size=10")).body.total, 0);
  });

  it("sees a client leave a held stream", async () => {
    await queueScripts(base, "/resume/diagnose", "stream", { holdAfter: 1 });
    const stopper = new AbortController();
    const reply = await fetch(base + "/resume/diagnose", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify(body), signal: stopper.signal });
    const reader = reply.body!.getReader();
    await reader.read();
    await waitFor(async () => (await control(base, "GET", "/resume/diagnose/streams")).streams[0]?.state === "held");
    stopper.abort();
    await waitFor(async () => (await control(base, "GET", "/resume/diagnose/streams")).streams[0]?.state === "closed by client");
  });
});

describe("guides", () => {
  it("moves a guide from queued through preparing to ready, and fails one on request", async () => {
    await control(base, "PUT", "/prediction/settings", { stepMs: 30 });
    const resumeId = (await call("POST", "/resume/save", { resume_id: 0, name: "Me", work_experience: ["Built things"] })).body.resume_id;
    const created = await call("POST", `/prediction/${resumeId}/predict`, { jd: "Go" });
    assert.equal(typeof created.body.record_id, "number");
    assert.ok(Array.isArray(created.body.data));
    const seen = new Set<number>();
    await waitFor(async () => {
      const detail = (await call("GET", `/prediction/${created.body.record_id}/detail`)).body;
      seen.add(detail.status);
      return detail.status === 3 ? detail : null;
    });
    const detail = (await call("GET", `/prediction/${created.body.record_id}/detail`)).body;
    assert.equal(detail.question_count, detail.questions.length);
    assert.ok(detail.finished_at);
    assert.ok(seen.has(3));
    await control(base, "PUT", "/prediction/settings", { stepMs: 60000 });
    const second = (await call("POST", `/prediction/${resumeId}/predict`, {})).body.record_id;
    const list = (await call("GET", "/prediction/record?page=1&size=10")).body;
    assert.deepEqual([list.total, list.list[0].id, list.list[0].status, list.list[0].questions], [2, second, 1, undefined]);
    await control(base, "POST", "/prediction/fail", { id: second, message: "No model" });
    const failed = (await call("GET", `/prediction/${second}/detail`)).body;
    assert.deepEqual([failed.status, failed.error_message], [4, "No model"]);
    await control(base, "PUT", "/prediction/settings", { stepMs: 5 });
    await queueScripts(base, `/prediction/${resumeId}/predict`, "fault", { message: "Model gone" });
    const third = (await call("POST", `/prediction/${resumeId}/predict`, {})).body.record_id;
    const thirdFailed = await waitFor(async () => {
      const guide = (await call("GET", `/prediction/${third}/detail`)).body;
      return guide.status === 4 ? guide : null;
    }, 15000, "the scripted guide failure");
    assert.equal(thirdFailed.error_message, "Model gone");
    assert.equal((await call("POST", "/prediction/999/predict", {})).status, 404);
  });
});
