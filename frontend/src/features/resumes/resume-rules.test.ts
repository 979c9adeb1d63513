import { describe, expect, it } from "vitest";
import {
  acceptsTextChange,
  cleanStringList,
  codePointLength,
  combineExperience,
  emptyResumeDraft,
  formatFileSize,
  formatResumeTime,
  isResumeImportFile,
  nameFromFile,
  normalizeResume,
  parseResumeSlug,
  prepareResumeSave,
  resumeCompleteness,
  unwrapImportReply,
  withinEntryLimit,
} from "./resume-rules";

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

describe("limits", () => {
  it.each([
    ["中".repeat(400), true],
    ["中".repeat(401), false],
    ["a".repeat(399) + "😀", true],
    ["a".repeat(400) + "😀", false],
  ])("entry of %#", (text, ok) => {
    expect(withinEntryLimit(text)).toBe(ok);
  });

  it("counts code points", () => {
    expect(codePointLength("a😀b")).toBe(3);
  });

  it("lets the import review shorten an entry that is already too long", () => {
    const long = "a".repeat(410);
    expect(acceptsTextChange(long, long.slice(0, -1))).toBe(true);
    expect(withinEntryLimit(long.slice(0, -1))).toBe(false);
    expect(acceptsTextChange("a".repeat(400), "a".repeat(401))).toBe(false);
  });

  it.each([
    ["empty name", { name: "" }, false, "nameRequired"],
    ["blank name in the editor is kept", { name: "  " }, false, null],
    ["blank name in the import", { name: "  " }, true, "nameRequired"],
    ["too long entry", { name: "n", work_experience: ["a".repeat(401)] }, false, "entryTooLong"],
    ["four entries", { name: "n", project_experience: ["1", "2", "3", "4"] }, false, "tooManyEntries"],
  ])("save check: %s", (_label, change, trimName, problem) => {
    const result = prepareResumeSave({ ...emptyResumeDraft(), ...change }, { trimName });
    expect(result.ok ? null : result.problem).toBe(problem);
  });

  it("drops the empty entries of a new resume and sends id 0", () => {
    const result = prepareResumeSave({ ...emptyResumeDraft(), name: " Me " }, { trimName: true, draftId: "d1" });
    expect(result).toEqual({
      ok: true,
      body: { resume_id: 0, name: "Me", education: [], work_experience: [], project_experience: [], project: [], draft_id: "d1" },
    });
  });
});

describe("import helpers", () => {
  it.each([
    [1.5 * 1024 * 1024, "1.5MB"],
    [1024 * 1024, "1.0MB"],
    [12 * 1024, "12.0KB"],
    [1024, "1.0KB"],
    [900, "900B"],
    [0, "0B"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it.each([
    ["cv.final.docx", "cv.final"],
    ["CV.PDF", "CV"],
    ["resume", "resume"],
    [".hidden", ".hidden"],
  ])("%s gives the name %s", (file, name) => {
    expect(nameFromFile(file)).toBe(name);
  });

  it.each([
    ["CV.PDF", true],
    ["a.doc", true],
    ["b.Docx", true],
    ["resume.pdf.exe", false],
    ["resume", false],
    ["notes.txt", false],
  ])("%s accepted: %s", (file, ok) => {
    expect(isResumeImportFile(file)).toBe(ok);
  });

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

describe("list figures", () => {
  it.each([
    [{}, 20],
    [{ education: [{ school: "S" }] }, 60],
    [{ education: [{}], work_experience: ["w"] }, 100],
  ])("completeness of %j", (input, percent) => {
    expect(resumeCompleteness(normalizeResume(input))).toBe(percent);
  });

  it.each([
    [undefined, "--"],
    ["", "--"],
    ["yesterday", "--"],
    ["2025-03-07T09:05:00", "2025-03-07 09:05"],
  ])("time %s reads %s", (value, text) => {
    expect(formatResumeTime(value)).toBe(text);
  });

  it.each([
    ["0", 0],
    ["12", 12],
    ["012", null],
    ["abc", null],
    ["-1", null],
    ["1e3", null],
    [undefined, null],
  ])("editor address %s", (slug, id) => {
    expect(parseResumeSlug(slug)).toBe(id);
  });
});
