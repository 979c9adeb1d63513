// /copilot/*: session records (create, read, start, keep-alive, finish), the
// recognition-language list and the lists the start form reads, plus the
// sync short token of /login/generate_short_token.
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import type { User } from "../auth/store.js";
import { notLoggedInMessage } from "./user.js";

/** Record status as the service reports it. */
export const RecordStatus = { inProgress: 1, finish: 2, ready: 3, pause: 4 } as const;

export interface SessionRecord {
  id: number;
  user_id: number;
  type: 1 | 2;
  status: number;
  company: string;
  position: string;
  job_desc: string;
  style_prompt: string;
  language_name: string;
  resume_id: number | null;
  knowledge_group_id: number | null;
  hotword_group_id: number | null;
  question_translation_language: string;
  answer_translation_language: string;
  create_time: number;
  start_time: number;
  end_time: number;
  last_active: number;
  update_time_calls: number;
}

export const recognitionLanguages = [
  { name: "英文", name_en: "English", code: "en-US" },
  { name: "中文", name_en: "Chinese", code: "zh-CN" },
  { name: "粤语", name_en: "Cantonese", code: "yue-CN" },
  { name: "日语", name_en: "Japanese", code: "ja-JP" },
];

const nowSeconds = () => Math.floor(Date.now() / 1000);

function requireUser(standin: Standin, req: IncomingMessage): User {
  const user = standin.userOf(req);
  if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
  return user;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function optionalId(value: unknown): number | null {
  return typeof value === "number" && Number.isInteger(value) && value > 0 ? value : null;
}

export const copilotRoutes: RouteGroup = {
  name: "copilot",
  install(standin, routes, control) {
    const records = new Map<number, SessionRecord>();
    let nextId = 501;
    const shortTokens = new Map<string, number>();
    standin.onReset(() => {
      records.clear();
      shortTokens.clear();
      nextId = 501;
    });

    const recordOf = (user: User, raw: unknown): SessionRecord => {
      const id = typeof raw === "number" ? raw : typeof raw === "string" && /^[1-9][0-9]{0,15}$/.test(raw) ? Number(raw) : NaN;
      if (!Number.isSafeInteger(id) || id <= 0) throw new HttpError(400, ErrorCode.invalidParameter, "record_id is required");
      const record = records.get(id);
      // Another user's record reads as absent.
      if (!record || record.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Record not found");
      return record;
    };
    const bodyOf = (body: unknown) => (isPlainObject(body) ? body : {});

    const infoOf = (r: SessionRecord) => ({
      id: r.id,
      status: r.status,
      type: r.type,
      company: r.company,
      position: r.position,
      job_desc: r.job_desc,
      language_name: r.language_name,
      start_time: r.start_time,
      end_time: r.end_time,
      duration: r.start_time ? (r.end_time || nowSeconds()) - r.start_time : 0,
      fast_response: false,
      translation_revision: 0,
      question_translation_language: r.question_translation_language,
      answer_translation_language: r.answer_translation_language,
      create_time: r.create_time,
    });

    routes.get("/copilot/languages", ({ req, res }) => {
      requireUser(standin, req);
      sendJson(res, 200, { languages: recognitionLanguages });
    });
    for (const path of ["/resume/list", "/knowledge/group/list", "/hotword/group/list"]) {
      routes.get(path, ({ req, res }) => {
        requireUser(standin, req);
        sendJson(res, 200, { list: [], total: 0 });
      });
    }

    routes.post("/copilot/create", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = bodyOf(body);
      const company = text(b.company).trim();
      const position = text(b.position).trim();
      const type = b.interview_type === 2 ? 2 : b.interview_type === 1 || b.interview_type === undefined ? 1 : 0;
      if (!company || !position || !type) throw new HttpError(400, ErrorCode.invalidParameter, "company, position and interview_type are required");
      const languageName = type === 1 ? text(b.language_name) || "英文" : "";
      if (type === 1 && !recognitionLanguages.some((l) => l.name === languageName)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "unknown language_name");
      }
      const record: SessionRecord = {
        id: nextId++,
        user_id: user.user_id,
        type,
        status: RecordStatus.ready,
        company,
        position,
        job_desc: text(b.job_desc),
        style_prompt: text(b.style_prompt),
        language_name: languageName,
        resume_id: optionalId(b.resume_id),
        knowledge_group_id: optionalId(b.knowledge_group_id),
        hotword_group_id: optionalId(b.hotword_group_id),
        question_translation_language: text(b.question_translation_language),
        answer_translation_language: text(b.answer_translation_language),
        create_time: nowSeconds(),
        start_time: 0,
        end_time: 0,
        last_active: 0,
        update_time_calls: 0,
      };
      records.set(record.id, record);
      sendJson(res, 200, { record_id: record.id });
    });

    routes.get("/copilot/detail", ({ req, res, url }) => {
      const record = recordOf(requireUser(standin, req), url.searchParams.get("record_id"));
      const language = recognitionLanguages.find((l) => l.name === record.language_name);
      sendJson(res, 200, {
        info: infoOf(record),
        language_code: language?.code ?? "en-US",
        details: [],
        translations: [],
      });
    });

    routes.get("/copilot/record", ({ req, res }) => {
      const user = requireUser(standin, req);
      const list = [...records.values()].filter((r) => r.user_id === user.user_id).reverse().map(infoOf);
      sendJson(res, 200, { list, total: list.length });
    });

    // Ready → In progress; starting a record that already left Ready is refused.
    routes.post("/copilot/start", ({ req, res, body }) => {
      const record = recordOf(requireUser(standin, req), bodyOf(body).record_id);
      if (record.status !== RecordStatus.ready) throw new HttpError(400, ErrorCode.invalidParameter, "record is not ready");
      record.status = RecordStatus.inProgress;
      record.start_time = nowSeconds();
      record.last_active = record.start_time;
      sendJson(res, 200, {});
    });

    routes.get("/copilot/update_time", ({ req, res, url }) => {
      const record = recordOf(requireUser(standin, req), url.searchParams.get("record_id"));
      if (record.status === RecordStatus.inProgress) {
        record.last_active = nowSeconds();
        record.update_time_calls += 1;
      }
      sendJson(res, 200, {});
    });

    // Ready or In progress (or Pause) → Finish; finishing twice is refused.
    routes.post("/copilot/finish", ({ req, res, body }) => {
      const record = recordOf(requireUser(standin, req), bodyOf(body).record_id);
      if (record.status === RecordStatus.finish) throw new HttpError(400, ErrorCode.invalidParameter, "record already finished");
      record.status = RecordStatus.finish;
      record.end_time = nowSeconds();
      sendJson(res, 200, {});
    });

    routes.get("/login/generate_short_token", ({ req, res }) => {
      const user = requireUser(standin, req);
      const token = randomBytes(16).toString("hex");
      shortTokens.set(token, user.user_id);
      sendJson(res, 200, { short_token: token });
    });

    // Control: read a record as stored, or set its status (the service's own pause).
    control.get("/copilot/records", ({ res }) => sendJson(res, 200, { records: [...records.values()] }));
    control.post("/copilot/status", ({ res, body }) => {
      const b = bodyOf(body);
      const record = typeof b.record_id === "number" ? records.get(b.record_id) : undefined;
      if (!record || typeof b.status !== "number" || ![1, 2, 3, 4].includes(b.status)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "record_id and status 1-4 are required");
      }
      record.status = b.status;
      sendJson(res, 200, { ok: true });
    });
  },
};
