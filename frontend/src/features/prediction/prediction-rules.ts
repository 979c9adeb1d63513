/**
 * Preparation guides: the labels of the four statuses (`PredictionStatus` of
 * the guide endpoints) in both interface languages, when the pages poll, how
 * the detail's questions are read, and the job description's limit.
 */
import { isPredictionActive, predictionPollMs } from "@/services/api-endpoint-hooks/prediction";

/** UTF-16 units of a new guide's job description. */
export const predictionJobDescriptionLimit = 800;

export type StatusTone = "slate" | "blue" | "emerald" | "red";

export interface PredictionStatusInfo {
  label: string;
  tone: StatusTone;
  description: string;
}

const statusTexts: Record<number, { tone: StatusTone; en: [string, string]; zh: [string, string] }> = {
  1: { tone: "slate", en: ["Queued", "Your guide is queued."], zh: ["排队中", "任务已提交，正在等待处理"] },
  2: { tone: "blue", en: ["Preparing", "Reviewing your resume and the role."], zh: ["押题中", "AI 正在分析简历和岗位信息"] },
  3: { tone: "emerald", en: ["Ready", "Your prep guide is ready to explore."], zh: ["押题完成", "押题结果已生成，可查看详情"] },
  4: { tone: "red", en: ["Failed", "Could not create this guide. Please try again."], zh: ["押题失败", "本次押题未生成结果，请稍后重试"] },
};
const unknownStatus = { tone: "slate" as const, en: ["Unknown status", "The status is currently unavailable."], zh: ["未知状态", "暂时无法识别记录状态"] };

/** Label, tone and description of a status; Chinese when the language code begins with "zh". */
export function predictionStatusInfo(status: unknown, language: string): PredictionStatusInfo {
  const entry = (typeof status === "number" && statusTexts[status]) || unknownStatus;
  const [label, description] = language.toLowerCase().startsWith("zh") ? entry.zh : entry.en;
  return { label: label!, tone: entry.tone, description: description! };
}

/** The reload interval of a page showing these guides: `predictionPollMs` while one is active, else none. */
export function pollInterval(statuses: readonly unknown[]): number | false {
  return statuses.some(isPredictionActive) ? predictionPollMs : false;
}

export interface NormalizedQuestion {
  question: string;
  answerIdea: string;
  followUpQuestions: string[];
}

const trimmedText = (value: unknown) => (typeof value === "string" ? value.trim() : "");

/** The detail's questions, trimmed; empty questions and follow-ups are dropped. */
export function normalizePredictedQuestions(value: unknown): NormalizedQuestion[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const q = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    const question = trimmedText(q.question);
    if (!question) return [];
    const answerIdea = trimmedText(q.answer_idea) || trimmedText(q.answer);
    const followUpQuestions = Array.isArray(q.follow_up_questions) ? q.follow_up_questions.map(trimmedText).filter(Boolean) : [];
    return [{ question, answerIdea, followUpQuestions }];
  });
}

/**
 * The first `limit` UTF-16 units of a text, one fewer when the cut would
 * leave half of a surrogate pair at the end.
 */
export function cutText(text: string, limit = predictionJobDescriptionLimit): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit);
}

/** A guide id from the address: digits only (a positive number), else null. */
export function parseGuideId(value: string | undefined): string | null {
  return value !== undefined && /^[0-9]{1,16}$/.test(value) && Number(value) > 0 ? value : null;
}

/** Two-digit question number (01, 02, …). */
export function questionNumber(index: number): string {
  return String(index + 1).padStart(2, "0");
}

/** The number of pages of a list: at least 1. */
export function pageCount(total: number, size: number): number {
  return Math.max(1, Math.ceil((Number.isFinite(total) ? total : 0) / size));
}

/**
 * The question the reader is at: the last one when the page is scrolled to
 * within 8 pixels of its end, else the last whose top is at most 140 pixels
 * below the window's top, else the first.
 */
export function currentQuestionIndex(tops: readonly number[], atEnd: boolean): number {
  if (tops.length === 0) return 0;
  if (atEnd) return tops.length - 1;
  let current = 0;
  tops.forEach((top, index) => {
    if (top <= 140) current = index;
  });
  return current;
}
