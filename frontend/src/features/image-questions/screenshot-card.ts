/**
 * The card a screenshot becomes: an HTML question holding the image (the
 * card is marked as HTML; its text is never inspected for markup), the
 * image shown as a thumbnail, created now and already question-ended.
 */
import { randomCardId, type SessionMessage, type VisionProgressStage } from "@/features/questions/session-message";
import { MessageRole } from "@/services/service-enums";

export { randomCardId };

export const screenshotAltText = "Assessment screenshot";
export const multiImageQuestionText = "Answer the questions in multiple images";

/**
 * The address when a card may show it: the page's own object addresses
 * (blob:) and https addresses; anything else (javascript:, data:, plain
 * http) is not used.
 */
export function safeImageAddress(address: string): string | null {
  const trimmed = address.trim();
  if (trimmed.startsWith("blob:")) return trimmed;
  try {
    return new URL(trimmed).protocol === "https:" ? trimmed : null;
  } catch {
    return null;
  }
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/'/g, "&#39;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** The question snippet of a screenshot card; empty when the address may not be shown. */
export function screenshotQuestionHtml(address: string): string {
  const safe = safeImageAddress(address);
  if (safe === null) return "";
  return `<img src="${escapeAttribute(safe)}" alt="${screenshotAltText}" style="max-width:100%">`;
}

export interface ScreenshotCardOptions {
  role: MessageRole;
  isAnswerEnd: boolean;
  stage: VisionProgressStage;
  id?: string;
  now?: () => number;
}

/** A screenshot card for the given image addresses (the first one is the question's image). */
export function createScreenshotCard(addresses: readonly string[], options: ScreenshotCardOptions): SessionMessage {
  const images = addresses.map(safeImageAddress).filter((a): a is string => a !== null);
  return {
    messageId: options.id ?? randomCardId(),
    question: images.length > 0 ? screenshotQuestionHtml(images[0]!) : "",
    questionIsHtml: true,
    answer: "",
    created_at: Math.floor((options.now ?? Date.now)() / 1000),
    isQuestionEnd: true,
    isAnswerEnd: options.isAnswerEnd,
    role: options.role,
    fromVision: true,
    images,
    visionProgressStage: options.stage,
  };
}

/** The card of a question about several images: a text question, no images of its own. */
export function createMultiImageCard(options: { id?: string; now?: () => number } = {}): SessionMessage {
  return {
    messageId: options.id ?? randomCardId(),
    question: multiImageQuestionText,
    answer: "",
    created_at: Math.floor((options.now ?? Date.now)() / 1000),
    isQuestionEnd: true,
    isAnswerEnd: false,
    role: MessageRole.MessageRoleInterviewer,
    fromVision: true,
    visionProgressStage: "aiThinking",
  };
}
