/**
 * The mock interview's calls to the service: creating a session, sending a
 * turn (POST /realtime_mock/:session_id/chat, the interviewer's reply read as
 * "data:" lines while it streams), and the record list, detail and finish.
 *
 * Session identifiers that reach an address are positive safe integers only:
 * they come from the address bar and from local storage, so they are checked
 * before any request is built.
 */
import { postJson } from "@/services/api-endpoint-hooks/define-endpoint";
import { buildAuthHeaders, getAppConfig } from "@/services/api-client";
import { z } from "@/lib/schema";
import { invalidMockSessionIdText, isMockSessionId, MockInterviewError } from "@/services/api-endpoint-hooks/mock-session-id";
import { readEventStream, requestEventStream, type EventReadEnd, type EventStreamRules, type ServerSentEvent } from "@/services/event-stream";

export interface MockInterviewSession {
  /** The service's record identifier. */
  sessionId: number;
  position: string;
  welcomeMessage: string;
  createdAt: Date;
}

export type MockMessageRole = "assistant" | "user";

export interface MockInterviewMessage {
  id: string;
  role: MockMessageRole;
  /** Markdown. */
  content: string;
  timestamp: Date;
  /** Whole seconds from the start of the recording to the sending of a user turn. */
  duration?: number;
}

export { isMockSessionId, MockInterviewError };

/** A session identifier from text (the address bar): digits only, a positive safe integer; else null. */
export function parseMockSessionId(text: string | null | undefined): number | null {
  if (typeof text !== "string" || !/^[0-9]{1,16}$/.test(text)) return null;
  const id = Number(text);
  return isMockSessionId(id) ? id : null;
}

export function isValidMockSession(session: Pick<MockInterviewSession, "sessionId"> | null | undefined): session is MockInterviewSession {
  return session !== null && session !== undefined && isMockSessionId(session.sessionId);
}

/** The service code and message text of a turn sent to an interview that has ended. */
export const interviewEndedCode = 1001;
export const interviewEndedText = "面试已结束";
/** The service code of "a mock interview of this user is already in progress". */
export const mockInProgressCode = 1213;

export function isInterviewEndedError(error: unknown): boolean {
  return error instanceof MockInterviewError && error.code === interviewEndedCode && error.message.includes(interviewEndedText);
}

export const mockServiceTexts = {
  sendFailed: "发送消息失败: ",
  unreadableStream: "Unable to read the response stream",
  invalidSessionId: invalidMockSessionIdText,
  replyStalled: "The interviewer's reply stopped arriving. Please answer again.",
} as const;

const createReply = z
  .object({
    session_id: z.number().nullish(),
    welcome_message: z.string().nullish(),
  })
  .loose();

/** A reply that holds its fields in `data`. */
const wrappedReply = z.looseObject({ data: z.unknown().refine(Boolean) });

/** The reply's fields, read from `data` when the reply has it, else from the reply itself. */
function sessionFields(reply: unknown): { sessionId: number; welcomeMessage: string } {
  const wrapped = wrappedReply.safeParse(reply);
  const parsed = createReply.safeParse(wrapped.success ? wrapped.data.data : reply);
  return {
    sessionId: parsed.success ? (parsed.data.session_id ?? 0) : 0,
    welcomeMessage: parsed.success ? (parsed.data.welcome_message ?? "") : "",
  };
}

/** The service's error body of a refused turn. */
const refusalBody = z.looseObject({ message: z.string().min(1).optional().catch(undefined), code: z.number().optional().catch(undefined) });

function refusalOf(text: string): z.infer<typeof refusalBody> {
  try {
    const parsed = refusalBody.safeParse(JSON.parse(text));
    return parsed.success ? parsed.data : {};
  } catch {
    return {};
  }
}

/** A turn's reply is a line protocol: every "data:" line is one piece, trimmed. */
export const mockChatStreamRules: EventStreamRules = { framing: "lines" };

const chatChunk = z.looseObject({ content: z.string().catch(""), done: z.boolean().catch(false) });

/** Reads a reply's pieces: the text so far, and the handler of each "data:" line. */
function chatReader(onChunk: ((content: string) => void) | undefined) {
  const reader = {
    text: "",
    onEvent(event: ServerSentEvent): "stop" | undefined {
      if (event.data === "[DONE]") return "stop";
      let value: unknown;
      try {
        value = JSON.parse(event.data);
      } catch {
        return undefined;
      }
      const chunk = chatChunk.safeParse(value);
      if (!chunk.success) return undefined;
      if (chunk.data.content !== "") {
        reader.text += chunk.data.content;
        onChunk?.(chunk.data.content);
      }
      return chunk.data.done ? "stop" : undefined;
    },
  };
  return reader;
}

/** The reply's text when the reading ended well ("[DONE]", `done`, the end of the body); else the failure. */
function chatEnd(end: EventReadEnd, text: string, signal: AbortSignal | undefined): string {
  switch (end.kind) {
    case "aborted":
      throw signal?.reason ?? new DOMException("The turn was stopped.", "AbortError");
    case "stalled":
      throw new MockInterviewError(mockServiceTexts.replyStalled);
    case "failed":
      throw end.error;
    case "too-large":
    case "ended":
    case "stopped":
      return text;
  }
}

/**
 * Reads a turn's reply: UTF-8 text split into lines (a partial last line
 * waits for the next piece); "data:" lines hold "[DONE]" or a JSON chunk.
 * Non-empty contents are appended and passed to `onChunk`; "[DONE]", `done`
 * true or the end of the body returns the text so far. Other lines and
 * unparsable data are skipped. A reply that falls silent for the silence
 * setting fails with `replyStalled` (what arrived has reached `onChunk`); an
 * abort rejects with the abort.
 */
export async function readMockChatStream(body: ReadableStream<Uint8Array>, onChunk?: (content: string) => void, signal?: AbortSignal, silenceMs?: number): Promise<string> {
  const reader = chatReader(onChunk);
  const end = await readEventStream(body, { rules: mockChatStreamRules, signal, silenceMs, onEvent: reader.onEvent });
  return chatEnd(end, reader.text, signal);
}

export interface MockInterviewServiceOptions {
  fetch?: typeof fetch;
  /** The service's base address; the build setting by default. */
  baseUrl?: () => string;
  /** Default: the silence setting. */
  silenceMs?: number;
}

export class MockInterviewService {
  private readonly fetch: typeof fetch;
  private readonly baseUrl: () => string;
  private readonly silenceMs: number | undefined;

  constructor(options: MockInterviewServiceOptions = {}) {
    this.fetch = options.fetch ?? ((...args) => globalThis.fetch(...args));
    this.baseUrl = options.baseUrl ?? (() => getAppConfig().API_BASE_URL);
    this.silenceMs = options.silenceMs;
  }

  /** POST /realtime_mock/sessions {position} through the signed-in client. */
  async createSession(position: string): Promise<MockInterviewSession> {
    const reply = await postJson<unknown, { position: string }>("/realtime_mock/sessions", { position }, undefined);
    const { sessionId, welcomeMessage } = sessionFields(reply);
    return { sessionId, position, welcomeMessage, createdAt: new Date() };
  }

  /**
   * Sends one turn and reads the interviewer's reply while it streams;
   * resolves to the whole reply. `signal` aborts the request and the reading;
   * the silence setting covers the wait for the reply as well as the reading.
   */
  async sendMessage(sessionId: number, message: string, duration: number, onChunk?: (content: string) => void, signal?: AbortSignal): Promise<string> {
    if (!isMockSessionId(sessionId)) throw new MockInterviewError(mockServiceTexts.invalidSessionId);
    const reader = chatReader(onChunk);
    const end = await requestEventStream({
      url: `${this.baseUrl()}/realtime_mock/${sessionId}/chat`,
      init: {
        method: "POST",
        headers: { "Content-Type": "application/json", ...buildAuthHeaders() },
        body: JSON.stringify({ message, duration }),
        credentials: "include",
      },
      signal: signal ?? new AbortController().signal,
      fetch: this.fetch,
      silenceMs: this.silenceMs,
      // Any successful reply with a body is read as the line protocol, whatever its type.
      accept: (response) => response.ok && response.body !== null,
      rules: mockChatStreamRules,
      onEvent: reader.onEvent,
    });
    if (end.kind === "reply") {
      const response = end.response;
      if (response.ok) throw new MockInterviewError(mockServiceTexts.unreadableStream);
      const text = await response.text().catch(() => "");
      const refusal = refusalOf(text);
      throw new MockInterviewError(refusal.message ?? `${mockServiceTexts.sendFailed}${response.status} ${text}`, refusal.code, response.status);
    }
    return chatEnd(end, reader.text, signal);
  }

  sendMessageSimple(sessionId: number, message: string, duration: number, signal?: AbortSignal): Promise<string> {
    return this.sendMessage(sessionId, message, duration, undefined, signal);
  }
}

export const mockInterviewService = new MockInterviewService();
