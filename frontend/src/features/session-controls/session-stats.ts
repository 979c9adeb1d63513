/**
 * The figures of a record's header, computed over its stored details: how
 * many questions there were and how many got an answer, who asked them, the
 * average and longest gap between questions, and how many questions followed
 * the previous one within 30 seconds (a continuous dialog).
 */
import type { SessionMessage } from "@/features/questions/session-message";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import { MessageRole } from "@/services/service-enums";

export const continuousDialogGapSeconds = 30;

export interface SessionStats {
  totalQuestions: number;
  validAnswers: number;
  /** Seconds, rounded; 0 for fewer than two details. */
  avgResponseTime: number;
  interviewerQuestions: number;
  candidateQuestions: number;
  /** Seconds; 0 for fewer than two details. */
  maxInterval: number;
  continuousDialogs: number;
}

export function computeSessionStats(details: readonly StoredDetail[] | null | undefined): SessionStats {
  const list = details ?? [];
  // The gaps are taken in time order, whatever order the service listed them in.
  const times = list
    .map((d) => d.create_time)
    .filter((t): t is number => typeof t === "number" && Number.isFinite(t))
    .sort((a, b) => a - b);
  const gaps = times.slice(1).map((t, i) => t - times[i]!);
  const average = Math.round(gaps.reduce((sum, gap) => sum + gap, 0) / (list.length - 1));
  return {
    totalQuestions: list.length,
    validAnswers: list.filter((d) => typeof d.answer === "string" && d.answer !== "" && d.answer !== "no").length,
    avgResponseTime: Number.isFinite(average) && average > 0 ? average : 0,
    interviewerQuestions: list.filter((d) => d.role === MessageRole.MessageRoleInterviewer).length,
    candidateQuestions: list.filter((d) => d.role === MessageRole.MessageRoleCandidate).length,
    maxInterval: gaps.length > 0 ? Math.max(...gaps) : 0,
    continuousDialogs: gaps.filter((gap) => gap < continuousDialogGapSeconds).length,
  };
}

/**
 * The page's cards as the details the service keeps of them, so the figures
 * follow the session while it runs (the record itself is fetched again only
 * at start and end): every card whose question has ended, with its answer
 * once that ended without an error, and its role as the card shows it.
 */
export function cardsAsDetails(cards: readonly SessionMessage[]): StoredDetail[] {
  return cards
    .filter((card) => card.isQuestionEnd === true)
    .map((card) => ({
      question: card.question,
      answer: card.isAnswerEnd === true && !card.answerError ? card.answer : "",
      create_time: card.created_at,
      // A card shows as the interviewer's until its answer says otherwise; a typed one still waiting for its role counts as nobody's.
      ...(card.role !== undefined ? { role: card.role } : card.pending !== true && { role: MessageRole.MessageRoleInterviewer }),
    }));
}
