// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { standinForFile } from "@/features/answers/testing/standin-process";
import { emptyResumeDraft } from "./resume-rules";
import { buildDiagnosisBody, readDiagnosisEvent, streamResumeDiagnosis } from "./diagnosis-stream";

describe("readDiagnosisEvent", () => {
  it.each([
    ["", { kind: "skip" }],
    ['{"code":0,"content":"Hi"}', { kind: "chunk", content: "Hi", end: false }],
    ['{"code":0}', { kind: "chunk", content: "", end: false }],
    ['{"content":"!","is_end":true}', { kind: "chunk", content: "!", end: true }],
    ['{"type":"error","message":"Quota"}', { kind: "failure", message: "Quota" }],
    ['{"code":5,"content":"Bad resume"}', { kind: "failure", message: "Bad resume" }],
    ['{"code":5}', { kind: "failure", message: "Diagnosis failed. Please try again." }],
    ["not json", { kind: "failure", message: "The diagnosis service returned an invalid response." }],
  ])("%s", (data, event) => {
    expect(readDiagnosisEvent(data)).toEqual(event);
  });
});

describe("buildDiagnosisBody", () => {
  it("cleans the lists and leaves out a blank job description", () => {
    const resume = { ...emptyResumeDraft(), id: 4, name: "Me", work_experience: [" W ", ""], project_experience: ["P"] };
    expect(buildDiagnosisBody(resume, "   ")).toEqual({
      resume_info: { name: "Me", work_experience: ["W"], project_experience: ["P"], project: ["工作经历：W", "项目经历：P"], education: [], resume_id: 4 },
    });
    expect(buildDiagnosisBody(resume, " Go dev ").job_desc).toBe("Go dev");
  });
});

describe("streamResumeDiagnosis against the stand-in", () => {
  let token = "";
  const standin = standinForFile(async (running) => {
    token = await running.signIn();
  });

  const body = buildDiagnosisBody({ ...emptyResumeDraft(), id: 0, name: "Ada", work_experience: ["Engines"] }, "");
  /** Each message as an event; a text starting with ":" as a comment line. */
  const events = (...messages: (Record<string, unknown> | string)[]) =>
    messages.map((m) => (typeof m === "string" && m.startsWith(":") ? `${m}\n\n` : `data: ${typeof m === "string" ? m : JSON.stringify(m)}\n\n`)).join("");
  const stream = (text: string) => ({ status: 200, headers: { "Content-Type": "text/event-stream" }, body: text });

  /** Runs one diagnosis with the scripted reply; the pieces received and the failure text (null when it completed). */
  async function run(reply: Record<string, unknown> | null) {
    if (reply) await standin.control("POST", "/replies", { path: "/resume/diagnose", ...reply });
    const chunks: string[] = [];
    try {
      await streamResumeDiagnosis(body, (chunk) => chunks.push(chunk), {
        signal: new AbortController().signal,
        baseUrl: standin.url,
        headers: () => ({ "jwt-token": token, "X-Client-Region": "US" }),
        silenceMs: 500,
      });
      return { chunks, failure: null };
    } catch (error) {
      return { chunks, failure: (error as Error).message };
    }
  }

  it("passes on every piece of a whole review and resolves", async () => {
    const result = await run(null);
    expect(result.failure).toBeNull();
    expect(result.chunks.join("")).toMatch(/^## Overall[\s\S]*\*\*Ada\*\*[\s\S]*## Next step/);
  });

  it.each([
    ["a stream cut after two pieces", { stream: { cutAfter: 2 } }, 2, "The diagnosis was interrupted. Please try again."],
    ["a stream that stays open and silent after two pieces", { stream: { holdAfter: 2 } }, 2, "The diagnosis was interrupted. Please try again."],
    ["a failure event after three pieces", { stream: { cutAfter: 3, error: "Quota used up" } }, 3, "Quota used up"],
    ["a refused start with a message", { stream: { status: 503, message: "Busy, try later" } }, 0, "Busy, try later"],
    ["a refused start without a readable body", { status: 500, body: "oops" }, 0, "Diagnosis failed. Please try again."],
    ["a reply that is no event stream", { status: 200, body: { content: "x" } }, 0, "The diagnosis service returned an invalid response."],
  ])("%s", async (_name, reply, pieces, failure) => {
    const result = await run(reply);
    expect(result.failure).toBe(failure);
    expect(result.chunks).toHaveLength(pieces);
  });

  it.each([
    ["builds the review from every content in order, skipping messages without one, and reads past the end marker", [{ code: 0, content: "A" }, { code: 0 }, { code: 0, content: "B", is_end: true }, { code: 0, content: "C" }], ["A", "B", "C"], null],
    ["takes comment lines for no messages", [":ping", { code: 0, content: "A" }, ":", { code: 0, content: "B", is_end: true }], ["A", "B"], null],
    ["fails a stream that closes without its end marker, keeping what arrived", [{ code: 0, content: "A" }, { code: 0, content: "B" }], ["A", "B"], "The diagnosis was interrupted. Please try again."],
    ["fails on an event that is not JSON", [{ code: 0, content: "A" }, "not json"], ["A"], "The diagnosis service returned an invalid response."],
    ["fails on a message with a code other than 0, with its content as the text", [{ code: 0, content: "A" }, { code: 7, content: "Resume too short" }], ["A"], "Resume too short"],
  ])("%s", async (_name, messages, chunks, failure) => {
    const result = await run(stream(events(...messages)));
    expect(result).toEqual({ chunks, failure });
  });
});
