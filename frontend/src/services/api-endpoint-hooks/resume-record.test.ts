import { describe, expect, it } from "vitest";
import { cleanStringList, combineExperience, normalizeResume, unwrapImportReply } from "./resume-record";

describe("normalizeResume", () => {
  it("splits the older single list into work and project entries", () => {
    const resume = normalizeResume({ id: 7, name: "Old", project: ["工作经历：A", "项目经历: B", "C", "  ", 5] });
    expect(resume.work_experience).toEqual(["A"]);
    expect(resume.project_experience).toEqual(["B", "C"]);
    expect(resume.project).toEqual(["工作经历：A", "项目经历：B", "项目经历：C"]);
  });

  it("takes the two lists when the service sends one of them, even empty", () => {
    const resume = normalizeResume({ id: 1, work_experience: [], project: ["工作经历：A"] });
    expect(resume.work_experience).toEqual([]);
    expect(resume.project_experience).toEqual([]);
    expect(resume.project).toEqual(["工作经历：A"]);
    const both = normalizeResume({ id: 1, work_experience: [" W "], project_experience: ["P"], project: ["工作经历：A"] });
    expect(both.work_experience).toEqual(["W"]);
    expect(both.project).toEqual(["工作经历：W", "项目经历：P"]);
  });

  it.each([
    ["not an object", null, { id: 0, resume_type: 1, name: "", education: [] }],
    ["a list", [1, 2], { id: 0, resume_type: 1, name: "", education: [] }],
    ["an example", { id: 3, resume_type: 2, name: "Ex", resume_id: 3 }, { id: 3, resume_type: 2, name: "Ex", resume_id: 3 }],
    ["an odd type and id", { id: "9", resume_type: 5, name: 4 }, { id: 0, resume_type: 1, name: "" }],
    ["education fields", { education: [{ school: "S", major: 3 }, "x"] }, { education: [{ school: "S", major: "", degree: "" }, { school: "", major: "", degree: "" }] }],
    ["an update time", { update_time: "2025-03-07T09:05:00" }, { update_time: "2025-03-07T09:05:00" }],
  ])("reads %s", (_label, input, expected) => {
    expect(normalizeResume(input)).toMatchObject(expected);
  });
});

describe("lists", () => {
  it("cleans and combines", () => {
    expect(cleanStringList([" a ", "", 3, "b"])).toEqual(["a", "b"]);
    expect(cleanStringList("a")).toEqual([]);
    expect(combineExperience(["w"], ["p", " "])).toEqual(["工作经历：w", "项目经历：p"]);
  });
});

describe("import reply", () => {
  it.each([
    ["data.parsed_resume", { data: { parsed_resume: { name: "A" }, draft_id: "d" } }, "A", "d"],
    ["resume", { resume: { name: "B" }, draft_id: "e" }, "B", "e"],
    ["parsedResume", { data: { parsedResume: { name: "C" } }, draft_id: "f" }, "C", "f"],
    ["the object itself", { name: "D", draft_id: 4 }, "D", undefined],
    ["not an object", "x", "", undefined],
  ])("unwraps %s", (_label, body, name, draftId) => {
    const result = unwrapImportReply(body);
    expect(result.parsed_resume.name).toBe(name);
    expect(result.draft_id).toBe(draftId);
  });
});
