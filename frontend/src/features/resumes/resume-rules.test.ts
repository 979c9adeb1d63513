import { describe, expect, it } from "vitest";
import {
  acceptsTextChange,
  codePointLength,
  emptyResumeDraft,
  formatFileSize,
  formatResumeTime,
  isResumeImportFile,
  nameFromFile,
  parseResumeSlug,
  prepareResumeSave,
  resumeCompleteness,
  withinEntryLimit,
} from "./resume-rules";
import { normalizeResume } from "@/services/api-endpoint-hooks/resume-record";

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
