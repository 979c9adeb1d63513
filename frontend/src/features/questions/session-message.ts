/**
 * One question card of the live session page and the switches that travel
 * with a question's answer request. The session page keeps a list of these
 * (newest first while the record runs); question detection creates and
 * closes them, the answer machinery fills them.
 */
import type { ToolTrace } from "@/features/answers/tool-trace";
import { MessageRole } from "@/services/service-enums";

export type VisionProgressStage = "uploading" | "aiThinking";

export interface SessionMessage {
  messageId: string;
  /** The question text; for screenshot cards an HTML snippet (see `questionIsHtml`). */
  question: string;
  /** The answer so far, Markdown. */
  answer: string;
  /** Unix seconds. */
  created_at: number;
  isQuestionEnd?: boolean;
  isAnswerEnd?: boolean;
  isThinkEnd?: boolean;
  isThinkExpanded?: boolean;
  thinkContent?: string;
  /** Absent while undecided (every spoken card starts so). */
  role?: MessageRole;
  /** True while a typed question's role is still undecided. */
  pending?: boolean;
  enableWebSearch?: boolean;
  enableCalculator?: boolean;
  /** An early answer was adopted: the card sends no request of its own. */
  skipAutoAnswerRequest?: boolean;
  answerError?: string;
  answerErrorCode?: number;
  fastResponse?: boolean;
  toolTrace?: ToolTrace;
  /**
   * The question is an HTML snippet (stored screenshot details, image cards).
   * Set by whoever builds the card; the text itself is never inspected for
   * markup, so a typed "How do I center a <div>?" stays a text question.
   */
  questionIsHtml?: boolean;
  images?: string[];
  fromVision?: boolean;
  visionProgressStage?: VisionProgressStage;
}

/** The tool switches copied into a card when its question grows or ends. */
export interface QuestionToolSwitches {
  enableWebSearch: boolean;
  enableCalculator: boolean;
}

/** Whether a card belongs to the image-question flow. */
export function isImageCard(card: Pick<SessionMessage, "fromVision" | "images">): boolean {
  return card.fromVision === true || (card.images?.length ?? 0) > 0;
}

/** Whether a card's question is HTML: a property of the card, never read from its text. */
export function isHtmlQuestion(card: Pick<SessionMessage, "questionIsHtml">): boolean {
  return card.questionIsHtml === true;
}

/** Cards of the interviewer and cards still undecided show their answer; candidate cards do not. */
export function showsAnswer(card: Pick<SessionMessage, "role">): boolean {
  return card.role !== MessageRole.MessageRoleCandidate;
}

/** Replaces the card with the given id (no change when there is none). */
export function updateCard(
  list: readonly SessionMessage[],
  id: string,
  change: (card: SessionMessage) => SessionMessage,
): SessionMessage[] {
  let changed = false;
  const next = list.map((card) => {
    if (card.messageId !== id) return card;
    changed = true;
    return change(card);
  });
  return changed ? next : (list as SessionMessage[]);
}

export function hasCard(list: readonly SessionMessage[], id: string): boolean {
  return list.some((card) => card.messageId === id);
}

const urlSafeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

/** A random 21-character URL-safe id for a new card. */
export function randomCardId(): string {
  const bytes = new Uint8Array(21);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => urlSafeAlphabet[byte & 63]).join("");
}
