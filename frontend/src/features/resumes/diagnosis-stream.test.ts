import { describe, expect, it } from "vitest";
import { emptyResumeDraft } from "./resume-rules";
import { buildDiagnosisBody, readDiagnosisEvent } from "./diagnosis-stream";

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
