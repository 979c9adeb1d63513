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
} as const;

/** One "data:" line of a turn's reply. */
export interface MockChatChunk {
  content?: string;
  done?: boolean;
}

const createReply = z
  .object({
    session_id: z.number().nullish(),
    welcome_message: z.string().nullish(),
  })
  .loose();

/** The reply's fields, read from `data` when the reply has it, else from the reply itself. */
function sessionFields(reply: unknown): { sessionId: number; welcomeMessage: string } {
  const holder = reply !== null && typeof reply === "object" && "data" in reply && (reply as { data: unknown }).data ? (reply as { data: unknown }).data : reply;
  const parsed = createReply.safeParse(holder);
  return {
    sessionId: parsed.success ? (parsed.data.session_id ?? 0) : 0,
    welcomeMessage: parsed.success ? (parsed.data.welcome_message ?? "") : "",
  };
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function numberField(value: unknown, key: string): number | undefined {
  const field = value !== null && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
  return typeof field === "number" ? field : undefined;
}

function textField(value: unknown, key: string): string | undefined {
  const field = value !== null && typeof value === "object" ? (value as Record<string, unknown>)[key] : undefined;
  return typeof field === "string" && field !== "" ? field : undefined;
}

/**
 * Reads a turn's reply: UTF-8 text split at line feeds (a partial last line
 * waits for the next piece); "data:" lines hold "[DONE]" or a JSON chunk.
 * Non-empty contents are appended and passed to `onChunk`; "[DONE]", `done`
 * true or the end of the body returns the text so far. Other lines and
 * unparsable data are skipped.
 */
export async function readMockChatStream(body: ReadableStream<Uint8Array>, onChunk?: (content: string) => void): Promise<string> {
  const reader = body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffered = "";
  let text = "";
  const handle = (line: string): boolean => {
    if (!line.startsWith("data:")) return false;
    const data = line.slice(5).trim();
    if (data === "[DONE]") return true;
    const chunk = parseJson(data) as MockChatChunk | undefined;
    if (!chunk || typeof chunk !== "object") return false;
    if (typeof chunk.content === "string" && chunk.content !== "") {
      text += chunk.content;
      onChunk?.(chunk.content);
    }
    return chunk.done === true;
  };
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      buffered += decoder.decode(value, { stream: true });
      let at = buffered.indexOf("\n");
      while (at >= 0) {
        const line = buffered.slice(0, at).replace(/\r$/, "");
        buffered = buffered.slice(at + 1);
        if (handle(line)) return text;
        at = buffered.indexOf("\n");
      }
    }
    buffered += decoder.decode();
    if (buffered !== "") handle(buffered.replace(/\r$/, ""));
    return text;
  } finally {
    reader.releaseLock();
  }
}

export interface MockInterviewServiceOptions {
  fetch?: typeof fetch;
  /** The service's base address; the build setting by default. */
  baseUrl?: () => string;
}

export class MockInterviewService {
  private readonly fetch: typeof fetch;
  private readonly baseUrl: () => string;

  constructor(options: MockInterviewServiceOptions = {}) {
    this.fetch = options.fetch ?? ((...args) => globalThis.fetch(...args));
    this.baseUrl = options.baseUrl ?? (() => getAppConfig().API_BASE_URL);
  }

  /** POST /realtime_mock/sessions {position} through the signed-in client. */
  async createSession(position: string): Promise<MockInterviewSession> {
    const reply = await postJson<unknown, { position: string }>("/realtime_mock/sessions", { position }, undefined);
    const { sessionId, welcomeMessage } = sessionFields(reply);
    return { sessionId, position, welcomeMessage, createdAt: new Date() };
  }

  /**
   * Sends one turn and reads the interviewer's reply while it streams;
   * resolves to the whole reply. `signal` aborts the request and the reading.
   */
  async sendMessage(sessionId: number, message: string, duration: number, onChunk?: (content: string) => void, signal?: AbortSignal): Promise<string> {
    if (!isMockSessionId(sessionId)) throw new MockInterviewError(mockServiceTexts.invalidSessionId);
    const response = await this.fetch(`${this.baseUrl()}/realtime_mock/${sessionId}/chat`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...buildAuthHeaders() },
      body: JSON.stringify({ message, duration }),
      credentials: "include",
      signal,
    });
    if (!response.ok) {
      const text = await response.text().catch(() => "");
      const body = parseJson(text);
      throw new MockInterviewError(
        textField(body, "message") ?? `${mockServiceTexts.sendFailed}${response.status} ${text}`,
        numberField(body, "code"),
        response.status,
      );
    }
    if (!response.body) throw new MockInterviewError(mockServiceTexts.unreadableStream);
    return readMockChatStream(response.body, onChunk);
  }

  sendMessageSimple(sessionId: number, message: string, duration: number, signal?: AbortSignal): Promise<string> {
    return this.sendMessage(sessionId, message, duration, undefined, signal);
  }
}

export const mockInterviewService = new MockInterviewService();
