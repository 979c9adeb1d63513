/**
 * The running mock interview kept in local storage, so a reload or a later
 * visit resumes it: the session and its messages under
 * "mock-interview-active-session".
 *
 * The value belongs to the signed-in user: it carries the user's id and is
 * read only for that user (a value of another user, or one without a user,
 * is removed when read), and signing out removes it, so another user of the
 * same machine never resumes, or reads, someone else's interview.
 */
import { safeLocalStorage } from "@/services/auth-token-store";
import type { MockInterviewMessage, MockInterviewSession } from "./mock-interview-service";
import { isMockSessionId } from "@/services/api-endpoint-hooks/mock-session-id";

export const activeMockSessionKey = "mock-interview-active-session";

export interface PersistedMockSession {
  /** The user the interview belongs to. */
  userId: number;
  position: string;
  session: { sessionId: number; position: string; welcomeMessage: string; createdAt: string };
  messages: { id: string; role: MockInterviewMessage["role"]; content: string; timestamp: string; duration?: number }[];
}

/** What a stored value holds once read back: the session and messages with their times parsed. */
export interface StoredMockSession {
  position: string;
  session: MockInterviewSession;
  messages: MockInterviewMessage[];
}

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function time(value: unknown): Date {
  const parsed = typeof value === "string" ? new Date(value) : new Date(NaN);
  return Number.isNaN(parsed.getTime()) ? new Date() : parsed;
}

function readRaw(storage: Storage | null): unknown {
  const raw = storage?.getItem(activeMockSessionKey);
  if (raw === null || raw === undefined) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return null;
  }
}

/**
 * The stored value of `userId`: "absent" when there is none; "invalid" when
 * it cannot be read, belongs to someone else or has no valid session (the
 * value is then removed); else the value with its times parsed.
 */
export function readStoredMockSession(userId: number, storage: Storage | null = safeLocalStorage()): StoredMockSession | "absent" | "invalid" {
  const raw = readRaw(storage);
  if (raw === undefined) return "absent";
  const value = record(raw);
  const session = record(value?.session);
  if (!value || !session || value.userId !== userId || !isMockSessionId(session.sessionId)) {
    storage?.removeItem(activeMockSessionKey);
    return "invalid";
  }
  const position = text(value.position) || text(session.position);
  const messages = (Array.isArray(value.messages) ? value.messages : []).flatMap((item): MockInterviewMessage[] => {
    const m = record(item);
    if (!m || (m.role !== "assistant" && m.role !== "user")) return [];
    const duration = typeof m.duration === "number" && Number.isFinite(m.duration) ? m.duration : undefined;
    return [{ id: text(m.id), role: m.role, content: text(m.content), timestamp: time(m.timestamp), ...(duration === undefined ? {} : { duration }) }];
  });
  return {
    position,
    session: { sessionId: session.sessionId, position: text(session.position) || position, welcomeMessage: text(session.welcomeMessage), createdAt: time(session.createdAt) },
    messages,
  };
}

/** The stored session's identifier and position for `userId` (`session.position`, else the top-level one), or null. */
export function readActiveMockSession(userId: number | null | undefined, storage: Storage | null = safeLocalStorage()): { sessionId: number; position: string } | null {
  if (!isMockSessionId(userId)) return null;
  const stored = readStoredMockSession(userId, storage);
  if (typeof stored === "string") return null;
  return { sessionId: stored.session.sessionId, position: stored.session.position || stored.position };
}

export function writeActiveMockSession(
  userId: number,
  position: string,
  session: MockInterviewSession,
  messages: readonly MockInterviewMessage[],
  storage: Storage | null = safeLocalStorage(),
): void {
  const value: PersistedMockSession = {
    userId,
    position,
    session: { sessionId: session.sessionId, position: session.position, welcomeMessage: session.welcomeMessage, createdAt: session.createdAt.toISOString() },
    messages: messages.map((m) => ({
      id: m.id,
      role: m.role,
      content: m.content,
      timestamp: m.timestamp.toISOString(),
      ...(m.duration === undefined ? {} : { duration: m.duration }),
    })),
  };
  try {
    storage?.setItem(activeMockSessionKey, JSON.stringify(value));
  } catch {
    // A full or refused storage only loses the resume after a reload.
  }
}

export function clearActiveMockSession(storage: Storage | null = safeLocalStorage()): void {
  storage?.removeItem(activeMockSessionKey);
}

/** Removes the stored session only when it is the record `sessionId` (another running interview stays resumable). */
export function clearActiveMockSessionIf(sessionId: number, storage: Storage | null = safeLocalStorage()): void {
  const session = record(record(readRaw(storage))?.session);
  if (session?.sessionId === sessionId) storage?.removeItem(activeMockSessionKey);
}
