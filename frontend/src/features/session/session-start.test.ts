// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { checklistItems, type WindowsPreflightStatus } from "./pre-start-checklist";
import { localizedLanguageName, toRecognitionLanguageOptions } from "./recognition-languages";
import { sessionHref, sessionRouteFor } from "./session-route";
import { interviewCreateBody, type StartInterviewValues } from "./start-interview-form";
import { QuestionSource } from "@/services/service-enums";

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key}|${JSON.stringify(params)}` : key);

describe("recognition languages", () => {
  it("keep the allowed codes, English first and Cantonese last, labels by interface language", () => {
    const service = [
      { name: "粤语", name_en: "Cantonese", code: "yue-CN" },
      { name: "中文", name_en: "Chinese", code: "zh-CN" },
      { name: "葡萄牙语", name_en: "Portuguese", code: "pt-BR" },
      { name: "日语", code: "ja-JP" },
      { name: "英文", name_en: "English", code: "en-US", description: "英", description_en: "Eng" },
    ];
    expect(toRecognitionLanguageOptions(service, "en").map((o) => [o.code, o.label, o.name])).toEqual([
      ["en-US", "English", "英文"],
      ["zh-CN", "Chinese", "中文"],
      ["ja-JP", "日语", "日语"],
      ["yue-CN", "Cantonese", "粤语"],
    ]);
    expect(toRecognitionLanguageOptions(service, "zh-CN")[0]).toMatchObject({ label: "英文", description: "英" });
  });

  it.each([
    [null, "en", "-"],
    ["英语", "en", "English"],
    ["荷兰语", "en", "Dutch"],
    ["克林贡语", "en", "克林贡语"],
    ["英文", "zh", "英文"],
  ])("localizedLanguageName(%j, %s) = %s", (name, ui, expected) => {
    expect(localizedLanguageName(name, ui)).toBe(expected);
  });
});

describe("sessionRouteFor", () => {
  it("puts the record id in the slug and marks written tests", () => {
    expect(sessionRouteFor(12)).toEqual({ pathname: "/interview/:slug", params: { slug: "12" } });
    expect(sessionHref(12, { writtenTest: true })).toBe("/interview/12?source=written-test");
  });
});

describe("pre-start checklist items", () => {
  const base = { desktop: true, windows: true, isWrittenTest: false, sourceMode: QuestionSourceSystemVolume as 1 | 2, report: null as WindowsPreflightStatus | null, busy: false };
  const failing: WindowsPreflightStatus = {
    isElevated: false,
    systemAudio: { available: true },
    microphone: { available: false, message: null },
    screenshot: { available: false, message: "probe failed" },
    mouseHook: { available: false, message: "no hook" },
  };
  it.each([
    ["browser", { desktop: false }, [["desktop", "attention"]]],
    ["other desktop platform", { windows: false }, [["desktop", "unknown"]]],
    ["checking", { busy: true, sourceMode: QuestionSourceMicrophone }, [["microphone", "checking"], ["screenshot", "checking"], ["shortcut", "checking"]]],
    ["written test", { isWrittenTest: true, report: failing }, [["screenshot", "attention"], ["shortcut", "attention"]]],
    ["interview report", { report: failing }, [["system-audio", "ready"], ["microphone", "attention"], ["screenshot", "attention"], ["shortcut", "attention"]]],
  ] as const)("%s", (_name, overrides, expected) => {
    expect(checklistItems({ ...base, ...overrides }, t as never).map((i) => [i.id, i.status])).toEqual(expected);
  });

  it("shows the administrator hint with the probe's message when not elevated", () => {
    const items = checklistItems({ ...base, report: failing }, t as never);
    expect(items.find((i) => i.id === "screenshot")!.description).toBe('interview.preStartCheck.screenshot.windowsAdminHint|{"error":"probe failed"}');
    expect(items.find((i) => i.id === "microphone")!.description).toBe('interview.preStartCheck.microphone.windowsUnavailable|{"error":"interview.preStartCheck.windows.unknownError"}');
    const elevated = checklistItems({ ...base, report: { ...failing, isElevated: true } }, t as never);
    expect(elevated.find((i) => i.id === "screenshot")!.description).toBe('interview.preStartCheck.screenshot.windowsUnavailable|{"error":"probe failed"}');
  });
});

describe("interview create body", () => {
  const values: StartInterviewValues = {
    company: " Acme ",
    position: "Backend Engineer",
    language_name: "英文",
    resume_id: "",
    knowledge_group_id: "",
    hotword_group_id: "",
    job_desc: "",
    style_prompt: "",
    question_translation_language: "",
    answer_translation_language: "",
  };
  it.each([
    ["nothing chosen: no list ids, no job description, an empty style prompt", {}, { company: "Acme", style_prompt: "" }, ["resume_id", "knowledge_group_id", "hotword_group_id", "job_desc"]],
    ["a job description of spaces is not sent", { job_desc: "   " }, {}, ["job_desc"]],
    ["chosen lists travel as numbers, the job description trimmed", { resume_id: "4", knowledge_group_id: "7", hotword_group_id: "9", job_desc: " Go " }, { resume_id: 4, knowledge_group_id: 7, hotword_group_id: 9, job_desc: "Go" }, []],
    ["translation languages as chosen", { answer_translation_language: "ja" }, { question_translation_language: "", answer_translation_language: "ja" }, []],
  ] as const)("%s", (_name, overrides, expected, absent) => {
    const body = interviewCreateBody({ ...values, ...overrides });
    expect(body).toMatchObject({ ...expected, interview_type: 1, language_name: "英文" });
    for (const key of absent) expect(body).not.toHaveProperty(key);
  });
});
