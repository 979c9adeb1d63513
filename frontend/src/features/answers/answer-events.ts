/**
 * The events of the answer stream (POST /copilot/question) and of the
 * image-answer stream, read with schemas, and the turning of error events
 * into texts.
 */
import { z } from "@/lib/schema";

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

/** A JSON object (not an array). */
const jsonObject = z.record(z.string(), z.unknown());

/** An event as it arrived: any JSON object. */
export type AnswerEventData = z.infer<typeof jsonObject>;

/** Parses one event's data; null for text that is not a JSON object. */
export function parseAnswerEventData(data: string): AnswerEventData | null {
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  const parsed = jsonObject.safeParse(value);
  return parsed.success ? parsed.data : null;
}

/** A flag that counts only when it is exactly true. */
const flag = z.boolean().catch(false);
const nonEmptyText = z.string().min(1);

/** Any value with a truthy `code` is an error, whatever its type. */
const failedEvent = z.looseObject({ code: z.unknown().refine(Boolean), message: nonEmptyText.optional().catch(undefined) });
/** A final system message. */
const systemEndEvent = z.looseObject({
  type: z.literal("system"),
  is_end: z.literal(true),
  content: z.string().catch((ctx) => (ctx.input === undefined || ctx.input === null ? "" : String(ctx.input))),
});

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
  const failed = failedEvent.safeParse(event);
  if (failed.success) return replaceConfigurationLeak(failed.data.message ?? modelRequestFailedText);
  const system = systemEndEvent.safeParse(event);
  if (system.success) return replaceConfigurationLeak(system.data.content);
  return null;
}

/** A positive safe integer, or a text of digits that is one. */
const positiveCode = z.union([
  z.number().int().positive().refine(Number.isSafeInteger),
  z
    .string()
    .regex(/^\d+$/)
    .transform(Number)
    .refine((n) => Number.isSafeInteger(n) && n > 0),
]);
const codeOf = (value: unknown): number | null => {
  const parsed = positiveCode.safeParse(value);
  return parsed.success ? parsed.data : null;
};
const errorCodeHolder = z.looseObject({
  code: z.unknown().optional(),
  response: z.looseObject({ data: z.looseObject({ code: z.unknown().optional() }) }).optional().catch(undefined),
  content: z.looseObject({ code: z.unknown().optional() }).optional().catch(undefined),
});

/** A positive error code from a value, its `response.data` or its `content`; null when none. */
export function extractErrorCode(value: unknown): number | null {
  const holder = errorCodeHolder.safeParse(value);
  if (!holder.success) return null;
  const { code, response, content } = holder.data;
  return codeOf(code) ?? (response ? codeOf(response.data.code) : null) ?? (content ? codeOf(content.code) : null);
}

const thinkEvent = z.looseObject({ type: z.literal("think"), content: z.string().catch(""), is_end: flag });
const answerEvent = z.looseObject({ type: z.literal("answer"), content: z.string(), is_end: flag, fast_response: flag });
const toolEvent = z.looseObject({ type: z.enum(["tool_event", "tool_result"]), payload: z.unknown().optional(), is_end: flag });
/** Any event of type "answer": one whose content is no text is invalid. */
const anyAnswerEvent = z.looseObject({ type: z.literal("answer") });

/** What one event of an answer stream means. */
export type AnswerStreamEvent =
  | { kind: "error"; message: string; code: number | null }
  | { kind: "think"; content: string; isEnd: boolean }
  | { kind: "answer"; content: string; isEnd: boolean; fastResponse: boolean }
  | { kind: "tool"; type: "tool_event" | "tool_result"; payload: unknown; isEnd: boolean }
  /** An event of another type, which the readers ignore. */
  | { kind: "other" }
  /** Data that is no JSON object, or an answer piece whose content is no text. */
  | { kind: "invalid" };

/** Reads one event's data: errors first (by `normalizeModelError`), then the event by its type. */
export function readAnswerEvent(data: string): AnswerStreamEvent {
  const event = parseAnswerEventData(data);
  if (event === null) return { kind: "invalid" };
  const error = normalizeModelError(event);
  if (error !== null) return { kind: "error", message: error, code: extractErrorCode(event) };
  const think = thinkEvent.safeParse(event);
  if (think.success) return { kind: "think", content: think.data.content, isEnd: think.data.is_end };
  const answer = answerEvent.safeParse(event);
  if (answer.success) return { kind: "answer", content: answer.data.content, isEnd: answer.data.is_end, fastResponse: answer.data.fast_response };
  if (anyAnswerEvent.safeParse(event).success) return { kind: "invalid" };
  const tool = toolEvent.safeParse(event);
  if (tool.success) return { kind: "tool", type: tool.data.type, payload: tool.data.payload, isEnd: tool.data.is_end };
  return { kind: "other" };
}
