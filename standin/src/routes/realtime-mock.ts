// /realtime_mock/*: mock interviews with an AI interviewer. A session is a
// record of the user with a position; the interviewer asks a fixed sequence of
// questions (so tests and people recognise them), follows up on each answer
// by quoting it, and streams every reply as "data:" lines of {content} pieces
// ended by {done: true} and "[DONE]". Finishing a record makes its report: the
// record reads "generating" (2) until the report detail exists, then finished (3).
//
// Service answers the product relies on:
// - creating a session while another one of the user is active answers 1213
//   (the page then restores the active one);
// - a turn for a session that has ended answers 1001 with "面试已结束".
import type { ServerResponse } from "node:http";
import { delay, ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";
import type { User } from "../auth/store.js";
import { positiveInt, requireUser } from "./knowledge.js";

export const MockStatus = { waiting: 0, inProgress: 1, generating: 2, finished: 3 } as const;
export const MockDetailType = { interviewer: 1, candidate: 2, report: 3 } as const;

/** The service's code for "a mock interview of this user is already in progress". */
export const mockInProgressCode = 1213;
export const mockInProgressMessage = "当前已有进行中的模拟面试";
/** What a turn for an ended interview answers (code 1001). */
export const mockEndedMessage = "面试已结束";

/** The interviewer's questions, asked in this order after the opening one. */
export const mockQuestions: readonly string[] = [
  "Tell me about a project you are proud of.",
  "How do you handle disagreements in a team?",
  "Why do you want this role?",
];
export const mockClosing = "Thank you, those are all my questions. You can end the interview now to read your report.";
/** An answer of fewer words than this gets a follow-up instead of the next question. */
export const mockShortAnswerWords = 4;

export function mockWelcome(position: string): string {
  return `Welcome to your mock interview for the ${position} position. I am your interviewer today. To begin, please introduce yourself.`;
}

/**
 * The interviewer's reply to an answer: a short answer is followed up; a
 * longer one is quoted back and the next question follows (or the closing
 * words after the last one). Returns the reply and whether it moved on.
 */
export function mockReply(answer: string, asked: number): { reply: string; next: boolean } {
  const text = answer.replace(/\s+/g, " ").trim();
  if (text.split(" ").length < mockShortAnswerWords) {
    return { reply: `Could you say more about "${text}"? Please give a concrete example.`, next: false };
  }
  const next = mockQuestions[asked] ?? mockClosing;
  return { reply: `Thank you. You said: "${text}". ${next}`, next: true };
}

interface MockDetail {
  id: number;
  type: number;
  content: string;
  create_time: number;
}

interface MockRecord {
  id: number;
  user_id: number;
  position: string;
  status: number;
  start_time: number;
  end_time: number;
  /** Questions of `mockQuestions` asked so far. */
  asked: number;
  details: MockDetail[];
  turns: { message: string; duration: unknown }[];
}

interface MockSettings {
  /** Delay between the pieces of a reply. */
  pieceDelayMs: number;
  /** Size of the pieces a reply is cut into. */
  pieceChars: number;
  /** How long a finished record reads "generating" before its report exists. */
  reportDelayMs: number;
}

const defaults = (): MockSettings => ({ pieceDelayMs: 30, pieceChars: 8, reportDelayMs: 500 });
const maxPageSize = 100;
const nowSeconds = () => Math.floor(Date.now() / 1000);
const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
const isActive = (record: MockRecord) => record.status === MockStatus.waiting || record.status === MockStatus.inProgress;

function reportOf(record: MockRecord): string {
  const questions = record.details.filter((d) => d.type === MockDetailType.interviewer).length;
  const answers = record.details.filter((d) => d.type === MockDetailType.candidate);
  const words = answers.reduce((sum, d) => sum + d.content.split(/\s+/).filter(Boolean).length, 0);
  return [
    `## Mock interview report: ${record.position}`,
    "",
    `- Questions asked: ${questions}`,
    `- Answers given: ${answers.length}`,
    `- Words spoken: ${words}`,
    "",
    "### Strengths",
    "",
    answers.length > 0 ? "- You answered every question you were asked." : "- You joined the interview.",
    "",
    "### To work on",
    "",
    "- Give a concrete example with each answer.",
    "- Close each answer with what you learned.",
  ].join("\n");
}

function pieces(text: string, size: number): string[] {
  const chars = Array.from(text);
  const out: string[] = [];
  for (let i = 0; i < chars.length; i += size) out.push(chars.slice(i, i + size).join(""));
  return out;
}

/**
 * A scripted turn reply ({path: "/realtime_mock/<id>/chat", stream} on the
 * reply queue): `holdAfter` pieces, then the reply waits, open and silent,
 * until the latch `latch` (default "realtime-mock-chat") is released or the
 * client leaves; `comment` writes that comment line before every piece.
 */
interface ScriptedChat {
  holdAfter?: number;
  latch?: string;
  comment?: string;
}

function parseChatScript(value: unknown): ScriptedChat {
  if (!isPlainObject(value)) throw bad("a chat script must be an object");
  const unknown = Object.keys(value).find((key) => !["holdAfter", "latch", "comment"].includes(key));
  if (unknown !== undefined) throw bad(`a chat script has no field ${unknown}`);
  if (value.holdAfter !== undefined && (!Number.isInteger(value.holdAfter) || (value.holdAfter as number) < 0)) throw bad("holdAfter must be a whole number");
  if (value.latch !== undefined && typeof value.latch !== "string") throw bad("latch must be a string");
  if (value.comment !== undefined && typeof value.comment !== "string") throw bad("comment must be a string");
  return { ...(value as ScriptedChat) };
}

function paging(url: URL): { page: number; size: number } {
  const page = positiveInt(url.searchParams.get("page") ?? "1");
  const size = positiveInt(url.searchParams.get("size") ?? "10");
  if (page === null) throw bad("page must be a positive integer");
  if (size === null || size > maxPageSize) throw bad(`size must be between 1 and ${maxPageSize}`);
  return { page, size };
}

export const realtimeMockRoutes: RouteGroup = {
  name: "realtime-mock",
  install(standin, routes, control) {
    const records = new Map<number, MockRecord>();
    let nextId = 9001;
    let settings = defaults();
    const timers = new Set<NodeJS.Timeout>();
    const clearTimers = () => {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    };
    standin.replies.plays("/realtime_mock/:session_id/chat", { stream: parseChatScript });
    standin.onReset(() => {
      clearTimers();
      records.clear();
      nextId = 9001;
      settings = defaults();
    });

    const recordOf = (user: User, raw: unknown): MockRecord => {
      const id = positiveInt(raw);
      if (id === null) throw bad("record_id is required");
      const record = records.get(id);
      // Another user's record reads as absent.
      if (!record || record.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Record not found");
      return record;
    };
    const addDetail = (record: MockRecord, type: number, content: string) => {
      const id = record.details.reduce((max, d) => Math.max(max, d.id), 0) + 1;
      record.details.push({ id, type, content, create_time: nowSeconds() });
    };
    const finish = (record: MockRecord) => {
      record.status = MockStatus.generating;
      record.end_time = nowSeconds();
      const timer = setTimeout(() => {
        timers.delete(timer);
        addDetail(record, MockDetailType.report, reportOf(record));
        record.status = MockStatus.finished;
      }, settings.reportDelayMs);
      timers.add(timer);
    };
    const listView = (r: MockRecord) => ({ id: r.id, position: r.position, status: r.status, start_time: r.start_time, end_time: r.end_time });

    // POST /realtime_mock/sessions {position} → {code: 0, data: {session_id, welcome_message}}
    routes.post("/realtime_mock/sessions", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const position = isPlainObject(body) && typeof body.position === "string" ? body.position.trim() : "";
      if (!position) throw bad("position is required");
      if ([...records.values()].some((r) => r.user_id === user.user_id && isActive(r))) {
        throw new HttpError(400, mockInProgressCode, mockInProgressMessage);
      }
      const record: MockRecord = {
        id: nextId++,
        user_id: user.user_id,
        position,
        status: MockStatus.waiting,
        start_time: nowSeconds(),
        end_time: 0,
        asked: 0,
        details: [],
        turns: [],
      };
      const welcome = mockWelcome(position);
      addDetail(record, MockDetailType.interviewer, welcome);
      records.set(record.id, record);
      sendJson(res, 200, { code: 0, data: { session_id: record.id, welcome_message: welcome } });
    });

    // POST /realtime_mock/:session_id/chat {message, duration} → the interviewer's reply as an event stream.
    routes.post("/realtime_mock/:session_id/chat", async ({ req, res, body, params, method, path }) => {
      const user = requireUser(standin, req);
      const record = recordOf(user, params.session_id);
      if (!isActive(record)) throw new HttpError(400, ErrorCode.invalidParameter, mockEndedMessage);
      const message = isPlainObject(body) && typeof body.message === "string" ? body.message.trim() : "";
      if (!message) throw bad("message is required");
      record.turns.push({ message, duration: isPlainObject(body) ? body.duration : undefined });
      record.status = MockStatus.inProgress;
      addDetail(record, MockDetailType.candidate, message);
      const { reply, next } = mockReply(message, record.asked);
      if (next) record.asked += 1;
      const script = standin.replies.takeScript<ScriptedChat>("stream", method, path);
      const hold = script?.holdAfter === undefined ? undefined : { after: script.holdAfter, until: () => waitOrLeave(standin.latches.wait(script.latch ?? "realtime-mock-chat"), res) };
      await streamReply(res, reply, settings, { hold, comment: script?.comment });
      // The reply is kept once it was sent whole, as the service keeps what the interviewer said.
      if (!res.destroyed) addDetail(record, MockDetailType.interviewer, reply);
    });

    // POST /realtime_mock/finish {record_id}
    routes.post("/realtime_mock/finish", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const record = recordOf(user, isPlainObject(body) ? body.record_id : undefined);
      if (!isActive(record)) throw new HttpError(400, ErrorCode.invalidParameter, mockEndedMessage);
      finish(record);
      sendJson(res, 200, { code: 0, record_id: record.id, status: record.status });
    });

    // GET /realtime_mock/record {page, size} → {records, count}, newest first.
    routes.get("/realtime_mock/record", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const { page, size } = paging(url);
      const mine = [...records.values()].filter((r) => r.user_id === user.user_id).sort((a, b) => b.id - a.id);
      sendJson(res, 200, { records: mine.slice((page - 1) * size, page * size).map(listView), count: mine.length });
    });

    // GET /realtime_mock/detail {record_id} → {info, details}
    routes.get("/realtime_mock/detail", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const record = recordOf(user, url.searchParams.get("record_id"));
      sendJson(res, 200, {
        info: { id: record.id, position: record.position, status: record.status, start_time: record.start_time, end_time: record.end_time },
        details: record.details.map((d) => ({ ...d })),
      });
    });

    control.get("/realtime_mock/records", ({ res }) => sendJson(res, 200, { records: [...records.values()] }));
    control.put("/realtime_mock/settings", ({ res, body }) => {
      if (!isPlainObject(body)) throw bad("settings must be an object");
      for (const key of ["pieceDelayMs", "pieceChars", "reportDelayMs"] as const) {
        const value = body[key];
        if (value === undefined) continue;
        if (!Number.isInteger(value) || (value as number) < (key === "pieceChars" ? 1 : 0)) throw bad(`${key} must be a whole number`);
        settings[key] = value as number;
      }
      sendJson(res, 200, settings);
    });
    // Sets a record's status ({record_id, status: 0-3}); 2 and 3 end it as finishing it does.
    control.post("/realtime_mock/status", ({ res, body }) => {
      const id = isPlainObject(body) ? positiveInt(body.record_id) : null;
      const status = isPlainObject(body) ? body.status : undefined;
      const record = id === null ? undefined : records.get(id);
      if (!record) throw new HttpError(404, ErrorCode.recordNotFound, "Record not found");
      if (typeof status !== "number" || !Object.values(MockStatus).includes(status as 0)) throw bad("status must be 0 to 3");
      if (status === MockStatus.generating || status === MockStatus.finished) {
        if (isActive(record)) record.end_time = nowSeconds();
        if (status === MockStatus.finished && !record.details.some((d) => d.type === MockDetailType.report)) {
          addDetail(record, MockDetailType.report, reportOf(record));
        }
      }
      record.status = status;
      sendJson(res, 200, listView(record));
    });
    return clearTimers;
  },
};

/** Resolves when `waiting` does or the client leaves. */
function waitOrLeave(waiting: Promise<void>, res: ServerResponse): Promise<void> {
  return new Promise((resolve) => {
    res.once("close", () => resolve());
    void waiting.then(resolve);
  });
}

interface ReplyScript {
  hold?: { after: number; until: () => Promise<void> };
  comment?: string;
}

async function streamReply(res: ServerResponse, reply: string, settings: MockSettings, script: ReplyScript = {}): Promise<void> {
  res.writeHead(200, {
    "Content-Type": "text/event-stream; charset=utf-8",
    "Cache-Control": "no-cache, no-transform",
    Connection: "keep-alive",
    "X-Accel-Buffering": "no",
  });
  res.flushHeaders();
  let sent = 0;
  for (const piece of pieces(reply, settings.pieceChars)) {
    if (script.hold && sent === script.hold.after) await script.hold.until();
    if (res.destroyed) return;
    if (script.comment !== undefined) res.write(`: ${script.comment}\n\n`);
    res.write(`data: ${JSON.stringify({ content: piece })}\n\n`);
    sent += 1;
    if (settings.pieceDelayMs > 0) await delay(settings.pieceDelayMs);
  }
  if (res.destroyed) return;
  res.write(`data: ${JSON.stringify({ content: "", done: true })}\n\n`);
  res.write("data: [DONE]\n\n");
  res.end();
}
