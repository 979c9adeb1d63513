import { isRecord } from "@/lib/is-record";
/**
 * The events of the answer stream (POST /copilot/question) and of the
 * image-answer stream, and the turning of error events into texts.
 */

export type AnswerEventType = "think" | "answer" | "tool_event" | "tool_result" | "system";

export interface ThinkEvent {
  type: "think";
  content: string;
  is_end?: boolean;
}
export interface AnswerPieceEvent {
  type: "answer";
  content: string;
  is_end?: boolean;
  fast_response?: boolean;
}
export interface ToolStreamEvent {
  type: "tool_event" | "tool_result";
  payload?: unknown;
  is_end?: boolean;
}
export interface SystemEvent {
  type: "system";
  content: string;
  is_end: true;
}
export interface ErrorEvent {
  code: number;
  message?: string;
}

/** A parsed event as it arrived (any JSON object; the readers below check the fields they use). */
export type AnswerEventData = Record<string, unknown>;

/** The data line that ends an image-answer stream. */
export const streamDoneMarker = "[DONE]";

export const modelRequestFailedText = "The model request failed. Please try again.";
export const aiServiceNotConfiguredText = "The AI service is not configured for this feature. Please contact support.";

const misconfiguredService = /azure[\s\S]*(endpoint|deployment|configuration|api key)/i;

/** How much of a stream's text a log line shows. */
export const loggedStreamTextLength = 200;

/** A stream's text as a log line shows it: a short prefix and the full length, so a huge or hostile line never floods the console. */
export function streamTextForLog(text: string): string {
  if (text.length <= loggedStreamTextLength) return text;
  return `${text.slice(0, loggedStreamTextLength)}… (${text.length} characters)`;
}

/** Parses one event's data; null for text that is not a JSON object. */
export function parseAnswerEventData(data: string): AnswerEventData | null {
  try {
    const value: unknown = JSON.parse(data);
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

function replaceConfigurationLeak(message: string): string {
  return misconfiguredService.test(message) ? aiServiceNotConfiguredText : message;
}

/**
 * The error text of an event: a truthy `code` gives its `message` (or the
 * generic model failure), a final "system" event its `content`; anything
 * else none. Texts that reveal the AI service's configuration are replaced
 * by the support message.
 */
export function normalizeModelError(event: unknown): string | null {
  if (!isRecord(event)) return null;
  if (event.code) {
    const message = typeof event.message === "string" && event.message !== "" ? event.message : modelRequestFailedText;
    return replaceConfigurationLeak(message);
  }
  if (event.type === "system" && event.is_end === true) {
    return replaceConfigurationLeak(typeof event.content === "string" ? event.content : String(event.content ?? ""));
  }
  return null;
}

function positiveCode(value: unknown): number | null {
  if (typeof value === "number" && Number.isSafeInteger(value) && value > 0) return value;
  if (typeof value === "string" && /^\d+$/.test(value)) {
    const n = Number(value);
    return Number.isSafeInteger(n) && n > 0 ? n : null;
  }
  return null;
}

/** A positive error code from a value, its `response.data` or its `content`; null when none. */
export function extractErrorCode(value: unknown): number | null {
  if (!isRecord(value) && !(value instanceof Error)) return null;
  const v = value as Record<string, unknown>;
  const direct = positiveCode(v.code);
  if (direct !== null) return direct;
  const response = v.response;
  if (isRecord(response) && isRecord(response.data)) {
    const fromResponse = positiveCode(response.data.code);
    if (fromResponse !== null) return fromResponse;
  }
  if (isRecord(v.content)) return positiveCode(v.content.code);
  return null;
}
