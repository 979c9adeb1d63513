// /copilot/*: session records (create, read, start, keep-alive, finish) with
// their stored question/answer details, the recognition-language list, the
// lists the start form reads, the translation capability check, the record's
// fast-response setting with its capability check, plus the sync short token
// of /login/generate_short_token.
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import type { User } from "../auth/store.js";
import { notLoggedInMessage } from "./user.js";
import { syncRelay } from "./sync.js";

/** Record status as the service reports it. */
export const RecordStatus = { inProgress: 1, finish: 2, ready: 3, pause: 4, deleted: 9 } as const;

/** One stored question and its answer, as /copilot/detail lists them. */
export interface StoredDetail {
  question: string;
  answer: string;
  /** Unix seconds. */
  create_time: number;
  /** 1 interviewer, 2 candidate. */
  role: 1 | 2;
  images: string[];
  /** The question source of the request (1 system audio, 2 microphone, 3 typed, 4 written). */
  type: number;
  think: string;
  tool_trace: { version: number; tools: unknown[]; fast_response?: boolean } | null;
}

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
  /** The record's fast-response mode (info.fast_response), changed by /copilot/fast_response_settings. */
  fast_response: boolean;
  details: StoredDetail[];
  /** Grows with every change of the translation languages. */
  translation_revision: number;
  /** Completed translations {record_id, kind, source, text, language, revision}, returned by /copilot/detail. */
  translations: Record<string, unknown>[];
}

/**
 * The records of one stand-in as other route groups see them: the answer
 * streams store each answered question of a running record as a detail.
 */
export interface SessionRecordStore {
  /** The user's record with this id while it is In progress, else null. */
  runningRecord(userId: number, recordId: unknown): SessionRecord | null;
  addDetail(record: SessionRecord, detail: StoredDetail): void;
  /** Any record by its id. */
  recordById(id: number): SessionRecord | null;
  /** The user a short token belongs to while it lives, else null. */
  shortTokenUser(token: string | null | undefined): number | null;
  /** Called with the tokens that a control call expired. */
  onShortTokensExpired(listener: (tokens: Set<string>) => void): void;
  /** The user's record with this id in any status, else null. */
  userRecord(userId: number, recordId: unknown): SessionRecord | null;
}

/** The refusal of a short token for a record that is not its owner's. */
export const syncLinkForbiddenMessage = "This sync link does not open this record";

/** Short tokens live this long unless the control API says otherwise (24 hours). */
export const defaultShortTokenTtlMs = 24 * 60 * 60 * 1000;

const stores = new WeakMap<Standin, SessionRecordStore>();

/** The record store of a stand-in (null before the copilot routes are installed). */
export function sessionRecordStore(standin: Standin): SessionRecordStore | null {
  return stores.get(standin) ?? null;
}

/** A detail from the control API, or an error naming the first bad field. */
export function parseStoredDetail(value: unknown, now: number): StoredDetail {
  if (!isPlainObject(value)) throw new HttpError(400, ErrorCode.invalidParameter, "a detail must be an object");
  const v = value as Record<string, unknown>;
  const fail = (field: string) => new HttpError(400, ErrorCode.invalidParameter, `detail ${field} is invalid`);
  if (v.question !== undefined && typeof v.question !== "string") throw fail("question");
  if (v.answer !== undefined && typeof v.answer !== "string") throw fail("answer");
  if (v.think !== undefined && typeof v.think !== "string") throw fail("think");
  if (v.create_time !== undefined && !(Number.isInteger(v.create_time) && (v.create_time as number) >= 0)) throw fail("create_time");
  if (v.role !== undefined && v.role !== 1 && v.role !== 2) throw fail("role");
  if (v.type !== undefined && !Number.isInteger(v.type)) throw fail("type");
  if (v.images !== undefined && !(Array.isArray(v.images) && v.images.every((i) => typeof i === "string"))) throw fail("images");
  if (v.tool_trace !== undefined && v.tool_trace !== null && !(isPlainObject(v.tool_trace) && Array.isArray(v.tool_trace.tools))) {
    throw fail("tool_trace");
  }
  return {
    question: (v.question as string | undefined) ?? "",
    answer: (v.answer as string | undefined) ?? "",
    create_time: (v.create_time as number | undefined) ?? now,
    role: (v.role as 1 | 2 | undefined) ?? 1,
    images: (v.images as string[] | undefined) ?? [],
    type: (v.type as number | undefined) ?? 1,
    think: (v.think as string | undefined) ?? "",
    tool_trace: (v.tool_trace as StoredDetail["tool_trace"] | undefined) ?? null,
  };
}

// The service's list: the eleven languages the program offers, and one it does not.
export const recognitionLanguages = [
  { name: "英文", name_en: "English", code: "en-US" },
  { name: "中文", name_en: "Chinese", code: "zh-CN" },
  { name: "粤语", name_en: "Cantonese", code: "yue-CN" },
  { name: "日语", name_en: "Japanese", code: "ja-JP" },
  { name: "韩语", name_en: "Korean", code: "ko-KR" },
  { name: "法语", name_en: "French", code: "fr-FR" },
  { name: "德语", name_en: "German", code: "de-DE" },
  { name: "俄语", name_en: "Russian", code: "ru-RU" },
  { name: "意大利语", name_en: "Italian", code: "it-IT" },
  { name: "西班牙语", name_en: "Spanish", code: "es-MX" },
  { name: "荷兰语", name_en: "Dutch", code: "nl-NL" },
  { name: "葡萄牙语", name_en: "Portuguese", code: "pt-BR" },
];

const nowSeconds = () => Math.floor(Date.now() / 1000);

export function requireUser(standin: Standin, req: IncomingMessage): User {
  const user = standin.userOf(req);
  if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
  return user;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** A whole-number query parameter: `fallback` when absent, null when malformed. */
function wholeParam(value: string | null, fallback: number): number | null {
  if (value === null || value === "") return fallback;
  return /^[0-9]{1,9}$/.test(value) ? Number(value) : null;
}

function optionalId(value: unknown): number | null {
  return typeof value === "number" && Number.isInteger(value) && value > 0 ? value : null;
}

export const copilotRoutes: RouteGroup = {
  name: "copilot",
  install(standin, routes, control) {
    const records = new Map<number, SessionRecord>();
    let nextId = 501;
    const shortTokens = new Map<string, { userId: number; expiresAt: number }>();
    let shortTokenTtlMs = defaultShortTokenTtlMs;
    const expiryListeners: ((tokens: Set<string>) => void)[] = [];
    const shortTokenUser = (token: string | null | undefined): number | null => {
      const entry = token ? shortTokens.get(token) : undefined;
      return entry && entry.expiresAt > Date.now() ? entry.userId : null;
    };
    let translation = { protocol_version: 2, available: true };
    let fastCapability = { protocol_version: 3, available: true };
    standin.onReset(() => {
      records.clear();
      shortTokens.clear();
      shortTokenTtlMs = defaultShortTokenTtlMs;
      nextId = 501;
      translation = { protocol_version: 2, available: true };
      fastCapability = { protocol_version: 3, available: true };
    });
    stores.set(standin, {
      runningRecord(userId, recordId) {
        const record = typeof recordId === "number" ? records.get(recordId) : undefined;
        return record && record.user_id === userId && record.status === RecordStatus.inProgress ? record : null;
      },
      addDetail(record, detail) {
        record.details.push(detail);
      },
      recordById: (id) => records.get(id) ?? null,
      shortTokenUser,
      onShortTokensExpired: (listener) => expiryListeners.push(listener),
      userRecord(userId, recordId) {
        const record = typeof recordId === "number" ? records.get(recordId) : undefined;
        return record && record.user_id === userId ? record : null;
      },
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
    /** A short token's read of a record: a record its owner does not have is forbidden, not absent. */
    const forViewer = (read: () => SessionRecord): SessionRecord => {
      try {
        return read();
      } catch (error) {
        if (error instanceof HttpError && error.status === 404) throw new HttpError(403, ErrorCode.forbidden, syncLinkForbiddenMessage);
        throw error;
      }
    };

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
      fast_response: r.fast_response,
      translation_revision: r.translation_revision,
      question_translation_language: r.question_translation_language,
      answer_translation_language: r.answer_translation_language,
      create_time: r.create_time,
    });

    routes.get("/copilot/languages", ({ req, res }) => {
      requireUser(standin, req);
      sendJson(res, 200, { languages: recognitionLanguages });
    });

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
        fast_response: false,
        details: [],
        translation_revision: 0,
        translations: [],
      };
      records.set(record.id, record);
      sendJson(res, 200, { record_id: record.id });
    });

    // Signed in, or (the sync viewer) with a live short token in the "Short-Token" header. A short
    // token opens only its owner's records: any other record id is refused with 403, whether the
    // record exists or not.
    routes.get("/copilot/detail", ({ req, res, url }) => {
      const header = req.headers["short-token"];
      const viewerId = standin.userOf(req) ? null : shortTokenUser(typeof header === "string" ? header : null);
      const user = viewerId !== null ? ({ user_id: viewerId } as User) : requireUser(standin, req);
      const record = viewerId !== null ? forViewer(() => recordOf(user, url.searchParams.get("record_id"))) : recordOf(user, url.searchParams.get("record_id"));
      const language = recognitionLanguages.find((l) => l.name === record.language_name);
      sendJson(res, 200, {
        info: infoOf(record),
        language_code: language?.code ?? "en-US",
        details: record.details,
        translations: record.translations,
      });
    });

    // GET /copilot/record {page (from 1), size (1-100), type?, keyword?, status?, sort_order?} →
    // {records, count}: the user's records of that kind whose company or position holds the
    // keyword (case ignored), in that status, by start time (a record not started yet counts
    // from its creation), newest first unless sort_order is "asc"; count is every match.
    routes.get("/copilot/record", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const q = url.searchParams;
      const page = wholeParam(q.get("page"), 1);
      const size = wholeParam(q.get("size"), 10);
      if (page === null || page < 1) throw new HttpError(400, ErrorCode.invalidParameter, "page must be a whole number from 1");
      if (size === null || size < 1 || size > 100) throw new HttpError(400, ErrorCode.invalidParameter, "size must be between 1 and 100");
      const type = wholeParam(q.get("type"), 0);
      const status = wholeParam(q.get("status"), 0);
      if (type === null || status === null) throw new HttpError(400, ErrorCode.invalidParameter, "type and status must be whole numbers");
      const keyword = (q.get("keyword") ?? "").trim().toLowerCase();
      const ascending = q.get("sort_order") === "asc";
      const startOf = (r: SessionRecord) => r.start_time || r.create_time;
      const matching = [...records.values()]
        .filter((r) => r.user_id === user.user_id && r.status !== RecordStatus.deleted)
        .filter((r) => !type || r.type === type)
        .filter((r) => !status || r.status === status)
        .filter((r) => !keyword || r.company.toLowerCase().includes(keyword) || r.position.toLowerCase().includes(keyword))
        .sort((a, b) => (ascending ? 1 : -1) * (startOf(a) - startOf(b) || a.id - b.id));
      const shown = matching.slice((page - 1) * size, page * size).map((r) => ({
        id: r.id,
        company: r.company,
        position: r.position,
        status: r.status,
        type: r.type,
        start_time: startOf(r),
        duration: r.start_time ? (r.end_time || nowSeconds()) - r.start_time : 0,
      }));
      sendJson(res, 200, { records: shown, count: matching.length });
    });

    // POST /copilot/delete {record_id}: the record leaves every list; its detail reads as absent.
    routes.post("/copilot/delete", ({ req, res, body }) => {
      const record = recordOf(requireUser(standin, req), bodyOf(body).record_id);
      records.delete(record.id);
      syncRelay(standin)?.recordEnded(record.id, RecordStatus.finish);
      sendJson(res, 200, {});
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
      syncRelay(standin)?.recordEnded(record.id, record.status);
      sendJson(res, 200, {});
    });

    // Whether the service can translate (checked before a record with translation languages is created).
    routes.get("/copilot/translation_capabilities", ({ req, res }) => {
      requireUser(standin, req);
      sendJson(res, 200, translation);
    });

    // Whether the fast-response mode can be switched on (checked before enabling it).
    routes.get("/copilot/fast_response_capabilities", ({ req, res }) => {
      requireUser(standin, req);
      sendJson(res, 200, fastCapability);
    });

    // The record's fast-response mode; a finished record keeps its setting.
    routes.post("/copilot/fast_response_settings", ({ req, res, body }) => {
      const b = bodyOf(body);
      const record = recordOf(requireUser(standin, req), b.record_id);
      if (typeof b.fast_response !== "boolean") throw new HttpError(400, ErrorCode.invalidParameter, "fast_response must be a boolean");
      if (record.status === RecordStatus.finish) throw new HttpError(400, ErrorCode.invalidParameter, "record already finished");
      if (b.fast_response && !fastCapability.available) throw new HttpError(400, ErrorCode.invalidParameter, "fast response is unavailable");
      record.fast_response = b.fast_response;
      sendJson(res, 200, { record_id: record.id, fast_response: record.fast_response });
    });

    routes.get("/login/generate_short_token", ({ req, res }) => {
      const user = requireUser(standin, req);
      const token = randomBytes(16).toString("hex");
      shortTokens.set(token, { userId: user.user_id, expiresAt: Date.now() + shortTokenTtlMs });
      sendJson(res, 200, { short_token: token });
    });

    // Control: how long new short tokens live {ttlMs}.
    control.put("/sync/short_tokens", ({ res, body }) => {
      const b = bodyOf(body);
      if (!Number.isInteger(b.ttlMs) || (b.ttlMs as number) < 1) throw new HttpError(400, ErrorCode.invalidParameter, "ttlMs must be a positive whole number");
      shortTokenTtlMs = b.ttlMs as number;
      sendJson(res, 200, { ttlMs: shortTokenTtlMs });
    });
    // Control: every short token issued so far expires now (the sockets they opened are closed).
    control.post("/sync/short_tokens/expire", ({ res }) => {
      const expired = new Set<string>();
      for (const [token, entry] of shortTokens) {
        if (entry.expiresAt > Date.now()) expired.add(token);
        entry.expiresAt = 0;
      }
      for (const listener of expiryListeners) listener(expired);
      sendJson(res, 200, { expired: expired.size });
    });

    // Control: POST /copilot/seed {token, count (1-1000), type? (1 | 2), prefix?, statuses?}: records for
    // the token's user, "<prefix> 001" first and oldest (an hour apart), positions in turn from a fixed
    // list, statuses in turn from `statuses` (finished by default); each finished record lasted
    // 10 minutes times its number → {ids}.
    control.post("/copilot/seed", ({ res, body }) => {
      const b = bodyOf(body);
      const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
      const user = standin.auth.lookup(typeof b.token === "string" ? b.token : null);
      if (!user) throw bad("token must name a session");
      const count = typeof b.count === "number" && Number.isInteger(b.count) ? b.count : 0;
      if (count < 1 || count > 1000) throw bad("count must be between 1 and 1000");
      const type = b.type === 2 ? 2 : b.type === undefined || b.type === 1 ? 1 : 0;
      if (!type) throw bad("type must be 1 or 2");
      const statuses = b.statuses === undefined ? [RecordStatus.finish] : b.statuses;
      if (!Array.isArray(statuses) || statuses.length === 0 || !statuses.every((v) => [1, 2, 3, 4].includes(v as number))) {
        throw bad("statuses must be a list of 1-4");
      }
      const prefix = typeof b.prefix === "string" ? b.prefix : "Company";
      const positions = ["前端工程师", "后端工程师", "产品经理", "Data Analyst"];
      const base = nowSeconds() - count * 3600;
      const ids: number[] = [];
      for (let i = 0; i < count; i += 1) {
        const status = statuses[i % statuses.length] as number;
        const started = status === RecordStatus.ready ? 0 : base + i * 3600;
        const record: SessionRecord = {
          id: nextId++, user_id: user.user_id, type, status,
          company: `${prefix} ${String(i + 1).padStart(3, "0")}`, position: positions[i % positions.length]!,
          job_desc: "", style_prompt: "", language_name: type === 1 ? "英文" : "",
          resume_id: null, knowledge_group_id: null, hotword_group_id: null,
          question_translation_language: "", answer_translation_language: "",
          create_time: base + i * 3600, start_time: started,
          end_time: status === RecordStatus.finish ? started + (i + 1) * 600 : 0,
          last_active: started, update_time_calls: 0, fast_response: false, details: [],
          translation_revision: 0, translations: [],
        };
        records.set(record.id, record);
        ids.push(record.id);
      }
      sendJson(res, 200, { ids });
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
      if (b.status === RecordStatus.finish) syncRelay(standin)?.recordEnded(record.id, record.status);
      sendJson(res, 200, { ok: true });
    });
    // Control: add stored details to a record {record_id, details: [...]}.
    control.post("/copilot/details", ({ res, body }) => {
      const b = bodyOf(body);
      const record = typeof b.record_id === "number" ? records.get(b.record_id) : undefined;
      if (!record || !Array.isArray(b.details)) throw new HttpError(400, ErrorCode.invalidParameter, "record_id and details are required");
      const details = b.details.map((d) => parseStoredDetail(d, nowSeconds()));
      record.details.push(...details);
      sendJson(res, 200, { details: record.details });
    });
    // Control: change a record's translation languages {record_id, question_translation_language?,
    // answer_translation_language?}; the revision grows by one and the viewers are told.
    control.put("/copilot/translation_settings", ({ res, body }) => {
      const b = bodyOf(body);
      const record = typeof b.record_id === "number" ? records.get(b.record_id) : undefined;
      if (!record) throw new HttpError(400, ErrorCode.invalidParameter, "record_id is required");
      if (b.question_translation_language !== undefined) record.question_translation_language = text(b.question_translation_language);
      if (b.answer_translation_language !== undefined) record.answer_translation_language = text(b.answer_translation_language);
      record.translation_revision += 1;
      // The record's sync viewers follow the new settings.
      syncRelay(standin)?.publish(record.id, {
        type: "translation_settings",
        content: {
          question_translation_language: record.question_translation_language,
          answer_translation_language: record.answer_translation_language,
          translation_revision: record.translation_revision,
        },
      });
      sendJson(res, 200, infoOf(record));
    });
    // Control: what the translation capability check answers {protocol_version?, available?}.
    control.put("/copilot/translation_capabilities", ({ res, body }) => {
      const b = bodyOf(body);
      if (b.protocol_version !== undefined && !Number.isInteger(b.protocol_version)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "protocol_version must be a whole number");
      }
      if (b.available !== undefined && typeof b.available !== "boolean") throw new HttpError(400, ErrorCode.invalidParameter, "available must be a boolean");
      translation = {
        protocol_version: (b.protocol_version as number | undefined) ?? translation.protocol_version,
        available: (b.available as boolean | undefined) ?? translation.available,
      };
      sendJson(res, 200, translation);
    });
    // Control: what the fast-response capability check answers {protocol_version?, available?}.
    control.put("/copilot/fast_response_capabilities", ({ res, body }) => {
      const b = bodyOf(body);
      if (b.protocol_version !== undefined && !Number.isInteger(b.protocol_version)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "protocol_version must be a whole number");
      }
      if (b.available !== undefined && typeof b.available !== "boolean") throw new HttpError(400, ErrorCode.invalidParameter, "available must be a boolean");
      fastCapability = {
        protocol_version: (b.protocol_version as number | undefined) ?? fastCapability.protocol_version,
        available: (b.available as boolean | undefined) ?? fastCapability.available,
      };
      sendJson(res, 200, fastCapability);
    });
  },
};
