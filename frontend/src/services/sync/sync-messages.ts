/**
 * Small readers of the session-sync messages, shared by the host page and
 * the viewer page: record end, error notices, the multi-image collection,
 * the output-limit mark, the pending question, the replaced-connection
 * notice and the relayed screenshot commands.
 */
import { uiKey } from "@/i18n";
import { syncInterfaceText as englishSyncTexts } from "@/i18n/locales/en/sync";
import { syncInterfaceText as chineseSyncTexts } from "@/i18n/locales/zh/sync";
import { ClientError } from "@/services/error-messages";
import { hasHttpStatus } from "@/services/api-client";
import { isRecord } from "@/lib/is-record";

/** The service closed the socket because the record ended; the client never reconnects. */
export const recordEndedCloseCode = 4001;
/** Error code of "no answer, the reasoning limit was reached". */
export const outputLimitCode = 1008;

/** The replaced-connection notice's key; its texts are read from both languages' sync texts. */
const deviceReplacedKey = uiKey("interfaceText.newDeviceConnected");
const deviceReplacedText = deviceReplacedKey.slice("interfaceText.".length) as keyof typeof englishSyncTexts;

/**
 * The replaced-connection notice in both interface languages. A page in
 * either language recognises either wording, so a replaced page stops
 * instead of reconnecting and taking the session back. Read from the two
 * languages' sync texts themselves: the page loads only its own language's
 * tree.
 */
export function deviceReplacedNotices(): string[] {
  return [englishSyncTexts[deviceReplacedText], chineseSyncTexts[deviceReplacedText]];
}

export interface SyncMessage {
  type?: unknown;
  content?: unknown;
  [key: string]: unknown;
}

export function isDeviceReplacedNotice(message: unknown): boolean {
  if (!isRecord(message) || message.type !== "system" || typeof message.content !== "string") return false;
  const text = message.content.trim();
  return deviceReplacedNotices().includes(text);
}

export interface RecordEnded {
  event: "record_ended";
  status: number;
}

export function parseRecordEnded(value: unknown): RecordEnded | null {
  if (!isRecord(value) || value.event !== "record_ended" || !Number.isInteger(value.status)) return null;
  return { event: "record_ended", status: value.status as number };
}

export interface SyncError {
  code: number;
  message: string;
}

export function parseSyncError(value: unknown): SyncError | null {
  if (!isRecord(value)) return null;
  const { code, message } = value;
  if (typeof code !== "number" || !Number.isInteger(code) || code <= 0) return null;
  if (typeof message !== "string" || message.trim() === "") return null;
  return { code, message: message.trim() };
}

export interface ImageCollection {
  stage: "collecting" | "submitted";
  image_urls: string[];
}

export function parseImageCollection(value: unknown): ImageCollection | null {
  if (!isRecord(value)) return null;
  const { stage, image_urls: urls } = value;
  if (stage !== "collecting" && stage !== "submitted") return null;
  if (!Array.isArray(urls) || urls.length === 0 || !urls.every((u) => typeof u === "string" && u !== "")) return null;
  return { stage, image_urls: urls as string[] };
}

/** "collecting" adds the addresses, "submitted" removes them; the order of first insertion is kept. */
export function applyImageCollection(current: readonly string[], collection: ImageCollection): string[] {
  const set = new Set(current);
  for (const url of collection.image_urls) {
    if (collection.stage === "collecting") set.add(url);
    else set.delete(url);
  }
  return [...set];
}

export interface OutputLimitChunk {
  type: string;
  content: unknown;
  isEnd?: boolean;
  sessionId?: string;
  outputLimit?: boolean;
}

const blank = (value: unknown) => typeof value !== "string" || value.trim() === "";

/**
 * The given session when it is not blank; otherwise the one session among the
 * chunks that thinks without any answer (and has no output-limit mark), when
 * exactly one such session exists.
 */
export function thinkingOnlySessionId(chunks: readonly OutputLimitChunk[], sessionId?: unknown): string | null {
  if (typeof sessionId === "string" && sessionId.trim() !== "") return sessionId;
  const sessions = new Map<string, { thinking: boolean; answered: boolean; limited: boolean }>();
  for (const chunk of chunks) {
    const id = chunk.sessionId ?? "default";
    const s = sessions.get(id) ?? { thinking: false, answered: false, limited: false };
    if (chunk.type === "think" && !blank(chunk.content)) s.thinking = true;
    if (chunk.type === "answer" && (!blank(chunk.content) || chunk.isEnd)) s.answered = true;
    if (chunk.outputLimit) s.limited = true;
    sessions.set(id, s);
  }
  const candidates = [...sessions].filter(([, s]) => s.thinking && !s.answered && !s.limited);
  return candidates.length === 1 ? candidates[0]![0] : null;
}

export function isOutputLimitOnly(session: { outputLimit?: boolean; answer?: string }): boolean {
  return session.outputLimit === true && (session.answer ?? "").trim() === "";
}

export function isUnauthorized(error: unknown): boolean {
  return hasHttpStatus(error, 401);
}

export const syncTokenFailedText = "Unable to get the desktop sync control token";

/** The short token of a token fetch's outcome, or the keyed error. */
export function requireSyncShortToken(result: { ok: true; value: { short_token?: unknown } | null | undefined } | { ok: false; error: unknown }): string {
  if (!result.ok) {
    if (result.error instanceof Error) throw result.error;
    throw new ClientError(syncTokenFailedText, uiKey("error.client.syncTokenFailed"));
  }
  const token = result.value?.short_token;
  if (typeof token !== "string" || token === "") throw new ClientError(syncTokenFailedText, uiKey("error.client.syncTokenFailed"));
  return token;
}

export interface InterviewPending {
  id: string;
  text: string;
  canAnswer: boolean;
}

export function parseInterviewPending(value: unknown): InterviewPending | null {
  if (!isRecord(value)) return null;
  if (typeof value.id !== "string" || typeof value.text !== "string" || typeof value.canAnswer !== "boolean") return null;
  return { id: value.id, text: value.text, canAnswer: value.canAnswer };
}

/**
 * Screenshot commands that a phone or browser following the session relays
 * through the host's sync connection: {type "command", content {command
 * "screenshot", action "fullscreen", command_id?}}.
 */
export interface RemoteScreenshotCommand {
  command: "screenshot";
  action: "fullscreen";
  command_id?: unknown;
  payload?: unknown;
}

/** The command's content when the message is a full-screen screenshot command, else null. */
export function parseRemoteScreenshotCommand(message: unknown): RemoteScreenshotCommand | null {
  if (!isRecord(message) || message.type !== "command" || !isRecord(message.content)) return null;
  const content = message.content;
  if (content.command !== "screenshot" || content.action !== "fullscreen") return null;
  return content as unknown as RemoteScreenshotCommand;
}

export const rememberedCommandLimit = 100;

/**
 * Accepts each command identifier once: an empty (absent) one always, one
 * already in the set never; a new one is added and the oldest are dropped
 * beyond `limit`.
 */
export function rememberCommandId(set: Set<string>, id: unknown, limit = rememberedCommandLimit): boolean {
  if (id === undefined || id === null || id === "") return true;
  const key = String(id);
  if (set.has(key)) return false;
  set.add(key);
  while (set.size > limit) {
    const oldest = set.values().next().value as string;
    set.delete(oldest);
  }
  return true;
}
