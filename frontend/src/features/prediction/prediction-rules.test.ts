import { describe, expect, it } from "vitest";
import {
  currentQuestionIndex,
  cutText,
  normalizePredictedQuestions,
  pageCount,
  parseGuideId,
  pollInterval,
  predictionStatusInfo,
  questionNumber,
} from "./prediction-rules";
import { isPredictionActive } from "@/services/api-endpoint-hooks/prediction";

describe("statuses", () => {
  it.each([
    [1, "en", "Queued", "slate", true],
    [2, "en", "Preparing", "blue", true],
    [3, "en", "Ready", "emerald", false],
    [4, "en", "Failed", "red", false],
    [7, "en", "Unknown status", "slate", false],
    [2, "zh-CN", "押题中", "blue", true],
    [undefined, "zh", "未知状态", "slate", false],
  ])("%s in %s", (status, language, label, tone, active) => {
    expect(predictionStatusInfo(status, language)).toMatchObject({ label, tone });
    expect(isPredictionActive(status)).toBe(active);
  });

  it.each([
    [[3, 4], false],
    [[3, 2], 5000],
    [[1], 5000],
    [[7], false],
    [[], false],
  ])("poll schedule of %j", (statuses, interval) => {
    expect(pollInterval(statuses)).toBe(interval);
  });
});

describe("normalizePredictedQuestions", () => {
  it("reads the older answer field, drops blank follow-ups and questions", () => {
    expect(
      normalizePredictedQuestions([
        { question: " Q1 ", answer_idea: "", answer: " idea ", follow_up_questions: ["F", "   "] },
        { question: "  ", answer_idea: "x" },
        { question: "Q2", answer_idea: "A", follow_up_questions: "no" },
      ]),
    ).toEqual([
      { question: "Q1", answerIdea: "idea", followUpQuestions: ["F"] },
      { question: "Q2", answerIdea: "A", followUpQuestions: [] },
    ]);
    expect(normalizePredictedQuestions({})).toEqual([]);
  });
});

describe("cutText", () => {
  it.each([
    ["a".repeat(1000), 800],
    ["a".repeat(799) + "😀" + "b", 799],
    ["a".repeat(798) + "😀" + "b", 800],
    ["short", 5],
  ])("cuts %# to %d units", (text, length) => {
    const cut = cutText(text);
    expect(cut.length).toBe(length);
    expect(/[\uD800-\uDBFF]$/.test(cut)).toBe(false);
  });
});

describe("addresses and pages", () => {
  it.each([
    ["12", "12"],
    ["0", null],
    ["12abc", null],
    ["../1", null],
    ["1%2F2", null],
    [undefined, null],
  ])("guide id %s", (value, id) => {
    expect(parseGuideId(value)).toBe(id);
  });

  it.each([
    [0, 1],
    [10, 1],
    [11, 2],
  ])("%d records make %d pages", (total, pages) => {
    expect(pageCount(total, 10)).toBe(pages);
  });

  it("numbers questions with two digits", () => {
    expect(questionNumber(0)).toBe("01");
    expect(questionNumber(11)).toBe("12");
  });

  it.each([
    [[0, 300, 600], false, 0],
    [[-500, 100, 600], false, 1],
    [[-500, -100, 141], false, 1],
    [[200, 300], false, 0],
    [[-500, -100, 600], true, 2],
  ])("current question of %j (at end %s)", (tops, atEnd, index) => {
    expect(currentQuestionIndex(tops, atEnd)).toBe(index);
  });
});
