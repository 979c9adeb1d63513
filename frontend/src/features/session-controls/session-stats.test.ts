import { describe, expect, it } from "vitest";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import type { SessionMessage } from "@/features/questions/session-message";
import { cardsAsDetails, computeSessionStats } from "./session-stats";

const at = (create_time: number, extra: Partial<StoredDetail> = {}): StoredDetail => ({ question: "q", answer: "a", role: 1, create_time, ...extra });

describe("computeSessionStats", () => {
  it.each<[string, StoredDetail[] | undefined, ReturnType<typeof computeSessionStats>]>([
    ["no details", undefined, { totalQuestions: 0, validAnswers: 0, avgResponseTime: 0, interviewerQuestions: 0, candidateQuestions: 0, maxInterval: 0, continuousDialogs: 0 }],
    ["one detail", [at(5)], { totalQuestions: 1, validAnswers: 1, avgResponseTime: 0, interviewerQuestions: 1, candidateQuestions: 0, maxInterval: 0, continuousDialogs: 0 }],
    [
      "details at 0, 10, 50 and 60 s",
      [at(0), at(10), at(50), at(60)],
      { totalQuestions: 4, validAnswers: 4, avgResponseTime: 20, interviewerQuestions: 4, candidateQuestions: 0, maxInterval: 40, continuousDialogs: 2 },
    ],
    [
      "the same, listed out of order, with candidates and unanswered details",
      [at(50, { role: 2, answer: "no" }), at(0), at(60, { answer: "" }), at(10, { role: 2 })],
      { totalQuestions: 4, validAnswers: 2, avgResponseTime: 20, interviewerQuestions: 2, candidateQuestions: 2, maxInterval: 40, continuousDialogs: 2 },
    ],
    ["a gap of exactly 30 s is not continuous", [at(0), at(30), at(31)], { totalQuestions: 3, validAnswers: 3, avgResponseTime: 16, interviewerQuestions: 3, candidateQuestions: 0, maxInterval: 30, continuousDialogs: 1 }],
  ])("%s", (_name, details, stats) => {
    expect(computeSessionStats(details)).toEqual(stats);
  });
});

describe("the figures of a running session", () => {
  const card = (messageId: string, created_at: number, extra: Partial<SessionMessage> = {}): SessionMessage => ({
    messageId,
    question: messageId,
    answer: "an answer",
    created_at,
    isQuestionEnd: true,
    isAnswerEnd: true,
    role: 1,
    ...extra,
  });
  it("count the cards as they are answered: growing questions, streaming and failed answers are not answered ones", () => {
    const cards = [
      card("growing", 70, { isQuestionEnd: false, isAnswerEnd: false, answer: "", role: undefined }),
      card("streaming", 60, { isAnswerEnd: false, answer: "half" }),
      card("failed", 50, { answerError: "The model request failed. Please try again.", answer: "part" }),
      card("candidate", 10, { role: 2, answer: "no" }),
      card("typed, role undecided", 5, { role: undefined, pending: true }),
      card("spoken, no role yet", 2, { role: undefined }),
      card("answered", 0),
    ];
    expect(computeSessionStats(cardsAsDetails(cards))).toMatchObject({ totalQuestions: 6, validAnswers: 3, interviewerQuestions: 4, candidateQuestions: 1, continuousDialogs: 4 });
  });
});
