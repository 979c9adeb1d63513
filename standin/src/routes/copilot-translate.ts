// POST /copilot/translate: the translation stream of a record's question or
// answer. Server-sent events "delta" (the translation so far) and "done",
// each {translation: {record_id, kind, source, text, language, revision}},
// or "error" {message}; a finished translation is also relayed to the
// record's sync viewers as a "translation" message. Translations are
// deterministic: a small phrase table for the recognisable interview
// questions and a marked fallback for other text. Finished translations are kept on the record. Control endpoints
// script errors, slow the stream and hold streams until released (which
// lets a test fill the page's queue).
import type { ServerResponse } from "node:http";
import { ErrorCode, HttpError, isPlainObject, sendJson, delay } from "../http.js";
import type { RouteGroup } from "../router.js";
import { requireUser, sessionRecordStore } from "./copilot.js";
import { syncRelay } from "./sync.js";

const phraseTable: Record<string, Record<string, string>> = {
  "zh-CN": {
    "What is a hash map?": "什么是哈希表？",
    "Tell me about your last project.": "谈谈你的上一个项目。",
    "What is the difference between a process and a thread?": "进程和线程有什么区别？",
    "How do you handle conflict in a team?": "你如何处理团队中的冲突？",
    "What are your greatest strengths?": "你最大的优点是什么？",
    "Why do you want to work here?": "你为什么想在这里工作？",
    "Describe a difficult bug you fixed.": "描述一个你修复过的棘手缺陷。",
    "How does garbage collection work?": "垃圾回收是如何工作的？",
    "What is a binary search tree?": "什么是二叉搜索树？",
    "Where do you see yourself in five years?": "你五年后的目标是什么？",
  },
  ja: {
    "What is a hash map?": "ハッシュマップとは何ですか？",
    "How does garbage collection work?": "ガベージコレクションはどのように動作しますか？",
  },
};

/** The stand-in's translation: the phrase table, else the text marked with the language. */
export function translate(source: string, language: string): string {
  return phraseTable[language]?.[source.trim()] ?? `[${language}] ${source}`;
}

export interface TranslateSettings {
  pieceChars: number;
  delayMs: number;
}

interface ScriptedTranslation {
  /** Applies to the next request (or the next one with exactly this source). */
  source?: string;
  /** A final "error" event with this message (after `cutAfter` deltas when given). */
  error?: string;
  /** Ends the body after this many deltas, without "done". */
  cutAfter?: number;
  /** After this many deltas the stream waits, open and silent, until the hold is released (PUT /copilot/translate/hold {held: false}) or the client leaves. */
  holdAfter?: number;
  /** Writes each frame in pieces of this many bytes. */
  chunkBytes?: number;
  /** A refusal with this HTTP status and a JSON error body. */
  status?: number;
}

function parseScript(value: unknown): ScriptedTranslation {
  if (!isPlainObject(value)) throw new HttpError(400, ErrorCode.invalidParameter, "a translation script must be an object");
  const unknown = Object.keys(value).find((key) => !["source", "error", "cutAfter", "holdAfter", "chunkBytes", "status"].includes(key));
  if (unknown !== undefined) throw new HttpError(400, ErrorCode.invalidParameter, `a translation script has no field ${unknown}`);
  const n = (key: string) => {
    const v = value[key];
    if (v === undefined) return undefined;
    if (!Number.isInteger(v) || (v as number) < 0) throw new HttpError(400, ErrorCode.invalidParameter, `${key} must be a whole number`);
    return v as number;
  };
  return {
    source: typeof value.source === "string" ? value.source : undefined,
    error: typeof value.error === "string" ? value.error : undefined,
    cutAfter: n("cutAfter"),
    holdAfter: n("holdAfter"),
    chunkBytes: n("chunkBytes"),
    status: n("status"),
  };
}

async function write(res: ServerResponse, text: string, chunkBytes?: number): Promise<void> {
  const bytes = Buffer.from(text, "utf8");
  if (!chunkBytes) {
    res.write(bytes);
    return;
  }
  for (let at = 0; at < bytes.length; at += chunkBytes) {
    res.write(bytes.subarray(at, at + chunkBytes));
    await delay(1);
  }
}

export const copilotTranslateRoutes: RouteGroup = {
  name: "copilot-translate",
  install(standin, routes, control) {
    const defaults: TranslateSettings = { pieceChars: 6, delayMs: 20 };
    let settings = { ...defaults };
    // Scripts: {path: "/copilot/translate", stream} queued with POST /__control/replies.
    standin.replies.plays("/copilot/translate", { stream: parseScript });
    let held = false;
    let release: (() => void)[] = [];
    let requests = 0;
    const releaseAll = () => {
      const waiting = release;
      release = [];
      for (const go of waiting) go();
    };
    standin.onReset(() => {
      settings = { ...defaults };
      held = false;
      releaseAll();
      requests = 0;
    });

    routes.post("/copilot/translate", async ({ req, res, body, method, path }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const kind = b.kind;
      const source = typeof b.source === "string" ? b.source : "";
      if ((kind !== "question" && kind !== "answer") || source.trim() === "") {
        throw new HttpError(400, ErrorCode.invalidParameter, 'kind ("question" or "answer") and source are required');
      }
      const record = sessionRecordStore(standin)?.userRecord(user.user_id, b.record_id) ?? null;
      if (!record) throw new HttpError(404, ErrorCode.recordNotFound, "Record not found");
      requests += 1;
      const script = standin.replies.takeScript<ScriptedTranslation>("stream", method, path, (s) => s.source === undefined || s.source === source);
      if (script?.status) {
        sendJson(res, script.status, { code: ErrorCode.systemError, message: script.error ?? "translation unavailable" });
        return;
      }
      res.writeHead(200, { "Content-Type": "text/event-stream; charset=utf-8", "Cache-Control": "no-cache, no-transform", Connection: "keep-alive" });
      res.flushHeaders();
      if (held) await new Promise<void>((go) => release.push(go));
      const revision = typeof b.translation_revision === "number" ? b.translation_revision : 0;
      const language = kind === "question" ? record.question_translation_language : record.answer_translation_language;
      const frame = (event: string, data: unknown) => `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;
      if (!language) {
        await write(res, frame("error", { message: "translation is off for this kind" }));
        res.end();
        return;
      }
      if (revision !== record.translation_revision) {
        await write(res, frame("error", { message: "translation settings changed" }));
        res.end();
        return;
      }
      const text = translate(source, language);
      const chars = [...text];
      const result = (so: string) => ({ record_id: record.id, kind, source, text: so, language, revision: record.translation_revision });
      let deltas = 0;
      let holding = false;
      // Waits, open and silent, until released or the client leaves (once per stream).
      const hold = async () => {
        if (holding) return;
        holding = true;
        await new Promise<void>((go) => {
          const done = () => {
            release = release.filter((waiting) => waiting !== done);
            go();
          };
          release.push(done);
          res.once("close", done);
        });
      };
      for (let at = settings.pieceChars; at < chars.length; at += settings.pieceChars) {
        if (res.destroyed) return;
        if (script?.cutAfter !== undefined && deltas >= script.cutAfter) break;
        if (script?.holdAfter === deltas) await hold();
        if (res.destroyed) return;
        await write(res, frame("delta", { translation: result(chars.slice(0, at).join("")) }), script?.chunkBytes);
        deltas += 1;
        await delay(settings.delayMs);
      }
      if (script?.holdAfter !== undefined && deltas >= script.holdAfter) await hold();
      if (res.destroyed) return;
      if (script?.error !== undefined) {
        await write(res, frame("error", { message: script.error }));
      } else if (script?.cutAfter === undefined) {
        await write(res, frame("done", { translation: result(text) }), script?.chunkBytes);
        const kept = record.translations.filter((t) => !(t.kind === kind && t.source === source && t.language === language));
        record.translations = [...kept, result(text)];
        // The record's viewers receive the finished translation through the sync relay.
        syncRelay(standin)?.publish(record.id, { type: "translation", content: result(text) });
      }
      res.end();
    });

    // PUT /__control/copilot/translate/settings {pieceChars?, delayMs?}: pacing of the streams.
    control.put("/copilot/translate/settings", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      for (const key of ["pieceChars", "delayMs"] as const) {
        const v = b[key];
        if (v === undefined) continue;
        if (!Number.isInteger(v) || (v as number) < (key === "pieceChars" ? 1 : 0)) throw new HttpError(400, ErrorCode.invalidParameter, `${key} must be a whole number`);
        settings[key] = v as number;
      }
      sendJson(res, 200, settings);
    });
    // PUT /__control/copilot/translate/hold {held}: while held, streams open and wait; releasing lets them all run.
    control.put("/copilot/translate/hold", ({ res, body }) => {
      held = isPlainObject(body) && body.held === true;
      if (!held) releaseAll();
      sendJson(res, 200, { held, waiting: release.length, requests });
    });
    control.get("/copilot/translate/state", ({ res }) => sendJson(res, 200, { held, waiting: release.length, requests, settings }));
  },
};
