// /copilot/question: the answer stream (server-sent events), plus
// /copilot/candidate (the candidate's own speech) and /copilot/tool_image
// (result images of the answer's tools), with their control endpoints
// (/__control/copilot/*). Scripted streams are queued as the `stream` of a
// scripted reply (POST /__control/replies {path: "/copilot/question", stream}).
//
// A question asked for a running record of the user is stored as a detail of
// that record once its stream has ended normally (the whole answer was sent),
// so reopening the record shows it.
//
// Without a scripted stream the answer is built from the question: a little
// thinking text, then Markdown with a heading, a list, a table, a code block
// and formulae, streamed in small pieces.
import { randomBytes } from "node:crypto";
import type { ServerResponse } from "node:http";
import { delay, ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RequestContext, RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import { sessionRecordStore, type StoredDetail } from "./copilot.js";
import { notLoggedInMessage } from "./user.js";
import { syncRelay } from "./sync.js";
import type { Latches } from "../latches.js";

/** One step of a scripted stream. */
export type StreamStep =
  /** Wait before the next step. */
  | { delayMs: number }
  /** Drop the connection at once, without a final event. */
  | { cut: true }
  /** Wait, with the connection open, until the control API releases this name (`POST /__control/latches/release`). */
  | { waitFor: string }
  /** A data line written as it is (for example text that is not JSON). */
  | { raw: string }
  /** A comment line (": …"), as a keep-alive. */
  | { comment: string }
  /** Text written exactly as it is, without framing (for example "data: [DONE]" without the blank line, or CR line ends). */
  | { text: string }
  /** An event: the object is sent as the event's JSON data. */
  | Record<string, unknown>;

export interface ScriptedStream {
  /** Answers only a request with exactly this question (default: the next request). */
  question?: string;
  /** Thinking text before the answer: one piece per entry (the last ends the thinking). */
  think?: string | string[];
  /** Tool events and other events between the thinking and the answer. */
  events?: StreamStep[];
  /** The answer in pieces (the last carries is_end unless `end` is false). */
  pieces?: string[];
  /** The answer as one text, cut into pieces of the configured size. */
  answer?: string;
  fastResponse?: boolean;
  /** Whether the last answer piece ends the answer (default true). */
  end?: boolean;
  /** An error event {code, message} after everything else. */
  error?: { code: number; message?: string };
  /** Delay between events (default: the settings' piece delay). */
  delayMs?: number;
  /** Writes each frame in pieces of this many bytes, so characters of several bytes are split across writes. */
  chunkBytes?: number;
  /** Drops the connection after this many events. */
  cutAfter?: number;
  /** HTTP status of the stream (default 200). */
  status?: number;
}

export interface AnswerSettings {
  /** Delay between the pieces of the default answer and of scripted streams. */
  pieceDelayMs: number;
  /** Size of the pieces the default answer (and `answer` of a script) is cut into. */
  pieceChars: number;
}

const defaultSettings: AnswerSettings = { pieceDelayMs: 15, pieceChars: 12 };

interface ToolImage {
  status: number;
  contentType: string;
  body: Buffer;
}

// A 4×4 PNG (solid teal), served for any tool image that was not scripted.
const defaultToolImage = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGNgqFuFDzEMU0kAoN1BWJXp6y8AAAAASUVORK5CYII=",
  "base64",
);

/** Splits a text into pieces of `size` characters (code points, so no character is cut). */
export function splitPieces(text: string, size: number): string[] {
  const chars = Array.from(text);
  const out: string[] = [];
  for (let i = 0; i < chars.length; i += Math.max(1, size)) out.push(chars.slice(i, i + size).join(""));
  return out;
}

function plainQuestion(question: string): string {
  return question.replace(/\s+/g, " ").replace(/[`*_#|<>[\]\\$]/g, "").trim() || "your question";
}

/** The answer of the stand-in when nothing was scripted: real Markdown built from the question. */
export function defaultAnswer(question: string): { think: string[]; answer: string } {
  const topic = plainQuestion(question);
  const think = [`The interviewer asks: "${topic}". `, "Structure: definition, trade-offs, an example, ", "then the complexity."];
  const answer = [
    `## ${topic}`,
    "",
    "A short, structured answer:",
    "",
    "- **Define** the idea in one sentence.",
    "- **Explain** how it works and where it fits.",
    "- **Compare** it with an alternative and name the trade-offs.",
    "",
    "| Aspect | What to say |",
    "| --- | --- |",
    "| Core idea | The one-sentence definition |",
    "| Trade-off | Speed against memory |",
    "| Example | A case from your last project |",
    "",
    "```python",
    "def answer(question: str) -> str:",
    '    points = ["define", "explain", "compare"]',
    '    return f"{question}: " + ", ".join(points)',
    "```",
    "",
    "The typical cost is $O(n \\log n)$, from the recurrence",
    "",
    "$$",
    "T(n) = 2\\,T\\!\\left(\\frac{n}{2}\\right) + O(n)",
    "$$",
    "",
    "Close with a concrete example from your own work.",
  ].join("\n");
  return { think, answer };
}

const streamFields = new Set(["question", "think", "events", "pieces", "answer", "fastResponse", "end", "error", "delayMs", "chunkBytes", "cutAfter", "status"]);

/** Checks a scripted stream; `extraFields` are further fields the caller reads itself. */
export function parseStream(value: unknown, extraFields: readonly string[] = []): ScriptedStream {
  if (!isPlainObject(value)) throw bad("a stream must be an object");
  const unknown = Object.keys(value).find((key) => !streamFields.has(key) && !extraFields.includes(key));
  if (unknown !== undefined) throw bad(`a stream has no field ${unknown}`);
  const stream = value as ScriptedStream;
  const checks: [boolean, string][] = [
    [stream.question === undefined || typeof stream.question === "string", "question must be a string"],
    [stream.think === undefined || typeof stream.think === "string" || isStringList(stream.think), "think must be a string or a list of strings"],
    [stream.events === undefined || (Array.isArray(stream.events) && stream.events.every(isPlainObject)), "events must be a list of objects"],
    [stream.pieces === undefined || isStringList(stream.pieces), "pieces must be a list of strings"],
    [stream.answer === undefined || typeof stream.answer === "string", "answer must be a string"],
    [stream.error === undefined || (isPlainObject(stream.error) && Number.isInteger(stream.error.code)), "error must be {code, message}"],
    [stream.delayMs === undefined || isCount(stream.delayMs), "delayMs must be a whole number"],
    [stream.chunkBytes === undefined || (isCount(stream.chunkBytes) && stream.chunkBytes > 0), "chunkBytes must be a positive whole number"],
    [stream.cutAfter === undefined || isCount(stream.cutAfter), "cutAfter must be a whole number"],
    [stream.status === undefined || (Number.isInteger(stream.status) && stream.status >= 200 && stream.status <= 599), "status must be an HTTP status"],
  ];
  for (const [ok, message] of checks) if (!ok) throw bad(message);
  return { ...stream };
}

function isStringList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === "string");
}
function isCount(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0;
}
export function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}

/** The request body as JSON whatever its content type (the product sends none). */
export function jsonBody(ctx: RequestContext): Record<string, unknown> {
  let value: unknown = ctx.body;
  if (!isPlainObject(value)) {
    try {
      value = JSON.parse(ctx.rawBody.toString("utf8"));
    } catch {
      value = undefined;
    }
  }
  if (!isPlainObject(value)) throw new HttpError(400, ErrorCode.parseError, "The request body must be a JSON object");
  return value;
}

/** The signed-in caller's user id; 401 without a valid session. */
export function requireUser(standin: Standin, ctx: RequestContext): number {
  const user = standin.userOf(ctx.req);
  if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
  return user.user_id;
}

/** The steps of a stream, in order. */
export function streamSteps(stream: ScriptedStream, settings: AnswerSettings): StreamStep[] {
  const steps: StreamStep[] = [];
  const think = typeof stream.think === "string" ? [stream.think] : (stream.think ?? []);
  think.forEach((content, i) => steps.push({ type: "think", content, is_end: i === think.length - 1 }));
  steps.push(...(stream.events ?? []));
  const pieces = stream.pieces ?? (stream.answer !== undefined ? splitPieces(stream.answer, settings.pieceChars) : []);
  const end = stream.end ?? true;
  pieces.forEach((content, i) =>
    steps.push({ type: "answer", content, is_end: end && i === pieces.length - 1, ...(stream.fastResponse ? { fast_response: true } : {}) }),
  );
  if (stream.error) steps.push({ code: stream.error.code, message: stream.error.message ?? "" });
  return steps;
}

/** Writes and waits until the bytes were handed to the connection (so a cut that follows loses none of them). */
function write(res: ServerResponse, bytes: Buffer): Promise<void> {
  return new Promise((resolve) => {
    if (res.destroyed) return resolve();
    res.write(bytes, () => resolve());
  });
}

async function writeFrame(res: ServerResponse, frame: string, chunkBytes: number | undefined): Promise<void> {
  const bytes = Buffer.from(frame, "utf8");
  if (!chunkBytes || chunkBytes >= bytes.length) {
    await write(res, bytes);
    return;
  }
  for (let offset = 0; offset < bytes.length; offset += chunkBytes) {
    if (res.destroyed) return;
    await write(res, bytes.subarray(offset, offset + chunkBytes));
    // Separate writes, so the page's reader really sees the pieces apart.
    await delay(2);
  }
}

function frameOf(step: StreamStep): string {
  if ("raw" in step && typeof step.raw === "string") return `data: ${step.raw}\n\n`;
  if ("comment" in step && typeof step.comment === "string") return `: ${step.comment}\n\n`;
  if ("text" in step && typeof step.text === "string" && Object.keys(step).length === 1) return step.text;
  return `data: ${JSON.stringify(step)}\n\n`;
}

/** What a stream sent: its events, and whether it ended normally (not cut, not dropped by the client). */
interface StreamOutcome {
  sent: StreamStep[];
  completed: boolean;
}

/** The detail a completed answer stream leaves in its record: thinking, answer and the fast-response flag. */
export function detailOf(question: string, source: unknown, askedAt: number, sent: readonly StreamStep[]): StoredDetail | null {
  const events = sent.filter((step): step is Record<string, unknown> => typeof (step as { type?: unknown }).type === "string");
  if (sent.some((step) => "code" in step && typeof step.code === "number" && step.code !== 0)) return null;
  const textOf = (type: string) =>
    events
      .filter((e) => e.type === type && typeof e.content === "string")
      .map((e) => e.content as string)
      .join("");
  const answer = textOf("answer");
  if (answer === "") return null;
  const fast = events.some((e) => e.type === "answer" && e.fast_response === true);
  return {
    question,
    answer,
    create_time: askedAt,
    role: 1,
    images: [],
    type: Number.isInteger(source) ? (source as number) : 1,
    think: textOf("think"),
    tool_trace: { version: 1, tools: [], ...(fast ? { fast_response: true } : {}) },
  };
}

/** Writes a stream's events (then `trailer`, for example an end marker) as server-sent events. */
export async function sendStream(
  res: ServerResponse,
  stream: ScriptedStream,
  settings: AnswerSettings,
  latches: Latches,
  trailer: StreamStep[] = [],
  onStep?: (step: StreamStep) => void,
): Promise<StreamOutcome> {
  const sentSteps: StreamStep[] = [];
  const outcome = (completed: boolean): StreamOutcome => ({ sent: sentSteps, completed: completed && !res.destroyed });
  res.writeHead(stream.status ?? 200, {
    "Content-Type": "text/event-stream; charset=utf-8",
    "Cache-Control": "no-cache, no-transform",
    Connection: "keep-alive",
    "X-Accel-Buffering": "no",
  });
  res.flushHeaders();
  const gap = stream.delayMs ?? settings.pieceDelayMs;
  let sent = 0;
  for (const step of [...streamSteps(stream, settings), ...trailer]) {
    if (res.destroyed) return outcome(false);
    if ("cut" in step && step.cut === true) {
      res.destroy();
      return outcome(false);
    }
    if (Object.keys(step).length === 1 && "delayMs" in step && typeof step.delayMs === "number") {
      await delay(step.delayMs);
      continue;
    }
    if (Object.keys(step).length === 1 && "waitFor" in step && typeof step.waitFor === "string") {
      await latches.wait(step.waitFor);
      continue;
    }
    if (stream.cutAfter !== undefined && sent >= stream.cutAfter) {
      res.destroy();
      return outcome(false);
    }
    if (sent > 0 && gap > 0) await delay(gap);
    if (res.destroyed) return outcome(false);
    await writeFrame(res, frameOf(step), stream.chunkBytes);
    sentSteps.push(step);
    onStep?.(step);
    sent += 1;
  }
  if (stream.cutAfter !== undefined && sent >= stream.cutAfter) {
    res.destroy();
    return outcome(false);
  }
  const completed = outcome(true);
  res.end();
  return completed;
}

const mirroredTypes = new Set(["think", "answer", "tool_event", "tool_result"]);

/**
 * What a record's viewers see of one answer stream: its chunks under one
 * session id, and a refusal ({code, message}) as a "system" notice.
 */
export function syncMirror(standin: Standin, recordId: number): { publish(message: Record<string, unknown>): void; step(step: StreamStep): void } {
  const sessionId = randomBytes(8).toString("hex");
  const publish = (message: Record<string, unknown>) =>
    syncRelay(standin)?.publish(recordId, { time: Math.floor(Date.now() / 1000), session_id: sessionId, ...message });
  return {
    publish,
    step(step) {
      const event = step as Record<string, unknown>;
      if (typeof event.type === "string" && mirroredTypes.has(event.type)) {
        publish({ type: event.type, content: event.content, is_end: event.is_end === true, fast_response: event.fast_response === true });
      } else if (typeof event.code === "number" && event.code !== 0 && typeof event.message === "string") {
        publish({ type: "system", content: { code: event.code, message: event.message } });
      }
    },
  };
}

export const copilotQuestionRoutes: RouteGroup = {
  name: "copilot-question",
  install(standin, routes, control) {
    // Scripted streams: {path: "/copilot/question", stream} queued with POST /__control/replies.
    standin.replies.plays("/copilot/question", { stream: (value) => parseStream(value) });
    let settings: AnswerSettings = { ...defaultSettings };
    const toolImages = new Map<string, ToolImage>();
    standin.onReset(() => {
      settings = { ...defaultSettings };
      toolImages.clear();
    });

    // POST /copilot/question {question, question_source, record_id, copilot_mode, enable_web_search, enable_calculator}
    routes.post("/copilot/question", async (ctx) => {
      const body = jsonBody(ctx);
      const userId = requireUser(standin, ctx);
      if (typeof body.question !== "string" || body.question.trim() === "") throw bad("question is required");
      const askedAt = Math.floor(Date.now() / 1000);
      // The record must run when the question is asked; the answer is stored even if it ends meanwhile.
      const store = sessionRecordStore(standin);
      const record = store?.runningRecord(userId, body.record_id) ?? null;
      const question = body.question;
      const scripted = standin.replies.takeScript<ScriptedStream>("stream", ctx.method, ctx.path, (s) => s.question === undefined || s.question === question);
      if (ctx.record && scripted) ctx.record.scripted = "stream";
      const stream: ScriptedStream = scripted ?? (() => {
        const built = defaultAnswer(body.question as string);
        return { think: built.think, answer: built.answer };
      })();
      const mirror = record ? syncMirror(standin, record.id) : undefined;
      mirror?.publish({ type: "question", content: body.question, is_end: true });
      const outcome = await sendStream(ctx.res, stream, settings, standin.latches, [], mirror?.step);
      if (store && record && outcome.completed) {
        const detail = detailOf(body.question as string, body.question_source, askedAt, outcome.sent);
        if (detail) store.addDetail(record, detail);
      }
    });

    // POST /copilot/candidate {record_id, result}: the candidate's own speech.
    routes.post("/copilot/candidate", (ctx) => {
      const body = jsonBody(ctx);
      requireUser(standin, ctx);
      if (typeof body.result !== "string") throw bad("result is required");
      if (body.record_id === undefined || body.record_id === null) throw bad("record_id is required");
      sendJson(ctx.res, 200, { code: 0, message: "ok" });
    });

    // GET /copilot/tool_image?url=…: a tool's result image, through the service.
    routes.get("/copilot/tool_image", (ctx) => {
      requireUser(standin, ctx);
      const url = ctx.url.searchParams.get("url") ?? "";
      if (!/^https?:\/\//i.test(url)) throw bad("url must be an http or https address");
      const image = toolImages.get(url) ?? { status: 200, contentType: "image/png", body: defaultToolImage };
      ctx.res.writeHead(image.status, { "Content-Type": image.contentType, "Content-Length": image.body.length, "Cache-Control": "no-store" });
      ctx.res.end(image.body);
    });

    // --- control ---

    // GET / PUT /copilot/question/settings {pieceDelayMs?, pieceChars?}
    control.get("/copilot/question/settings", ({ res }) => sendJson(res, 200, settings));
    control.put("/copilot/question/settings", ({ res, body }) => {
      if (!isPlainObject(body)) throw bad("settings must be an object");
      const next = { ...settings };
      if (body.pieceDelayMs !== undefined) {
        if (!isCount(body.pieceDelayMs)) throw bad("pieceDelayMs must be a whole number");
        next.pieceDelayMs = body.pieceDelayMs;
      }
      if (body.pieceChars !== undefined) {
        if (!isCount(body.pieceChars) || body.pieceChars === 0) throw bad("pieceChars must be a positive whole number");
        next.pieceChars = body.pieceChars;
      }
      settings = next;
      sendJson(res, 200, settings);
    });

    // PUT /copilot/tool_images {url, status?, contentType?, base64?}: what /copilot/tool_image answers for that address.
    control.put("/copilot/tool_images", ({ res, body }) => {
      if (!isPlainObject(body) || typeof body.url !== "string") throw bad("url is required");
      const status = body.status === undefined ? 200 : body.status;
      if (!Number.isInteger(status) || (status as number) < 200 || (status as number) > 599) throw bad("status must be an HTTP status");
      const image: ToolImage = {
        status: status as number,
        contentType: typeof body.contentType === "string" ? body.contentType : "image/png",
        body: typeof body.base64 === "string" ? Buffer.from(body.base64, "base64") : defaultToolImage,
      };
      toolImages.set(body.url, image);
      sendJson(res, 200, { ok: true });
    });
  },
};
