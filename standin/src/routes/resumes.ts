// /resume/*: the user's resumes (stored either with the two experience lists
// or in the older form with one prefixed `project` list), the import of PDF
// and DOCX files into a draft, the streamed Markdown diagnosis with its
// stored history, and /prediction/*: preparation guides built in the
// background (queued → preparing → ready or failed) with the older reply
// that carries the questions itself.
//
// Control (/__control/…):
//   POST /resumes {token, resume}          stores a resume object as given (any stored form)
//   GET  /resume/diagnose/streams          every diagnosis stream and how it ended
//   POST /resume/diagnose/release          lets held streams go on
//   PUT  /prediction/settings {stepMs}     time between the status steps of a guide
//   POST /prediction/advance {id}          moves that guide one status step now
//   POST /prediction/fail {id, message?}   fails that guide at once
// Scripts queued with POST /replies:
//   {path: "/resume/diagnose", stream: {cutAfter?, holdAfter?, error?, status?, message?, pieceDelayMs?}}
//   {path: "/prediction/<resume id>/predict", fault: {message?}}   the guide created fails with that message
import type { ServerResponse } from "node:http";
import { delay, ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RequestContext, RouteGroup } from "../router.js";
import type { User } from "../auth/store.js";
import { draftFromLines, extractResumeText, UnreadableFile } from "../resume-files.js";
import { parseMultipart } from "./copilot-vision.js";
import { jsonBody } from "./copilot-question.js";
import { positiveInt, requireUser } from "./knowledge.js";

/** A resume as stored: the service may keep either form. */
type StoredResume = Record<string, unknown> & { id: number; user_id: number };

interface Diagnosis {
  id: number;
  user_id: number;
  resume_id: number;
  created_at: string;
  job_desc: string;
  result: string;
}

interface DiagnosisScript {
  /** Drops the connection after this many pieces. */
  cutAfter?: number;
  /** Stops after this many pieces until released or the client leaves. */
  holdAfter?: number;
  /** An error event after the pieces sent so far (with cutAfter) or at once. */
  error?: string;
  /** Answers the request with this status and {code, message} instead of a stream. */
  status?: number;
  message?: string;
  pieceDelayMs?: number;
}

function parseDiagnosisScript(value: unknown): DiagnosisScript {
  if (!isPlainObject(value)) throw bad("a diagnosis script must be an object");
  const unknown = Object.keys(value).find((key) => !["cutAfter", "holdAfter", "status", "pieceDelayMs", "error", "message"].includes(key));
  if (unknown !== undefined) throw bad(`a diagnosis script has no field ${unknown}`);
  const script: DiagnosisScript = {};
  for (const key of ["cutAfter", "holdAfter", "status", "pieceDelayMs"] as const) {
    if (value[key] === undefined) continue;
    if (!Number.isInteger(value[key]) || (value[key] as number) < 0) throw bad(`${key} must be a whole number`);
    script[key] = value[key] as number;
  }
  if (script.status !== undefined && (script.status < 400 || script.status > 599)) throw bad("status must be an HTTP error status");
  for (const key of ["error", "message"] as const) {
    if (value[key] === undefined) continue;
    if (typeof value[key] !== "string") throw bad(`${key} must be a string`);
    script[key] = value[key] as string;
  }
  return script;
}

/** A guide's scripted failure. */
interface GuideFault {
  message: string;
}

function parseGuideFault(value: unknown): GuideFault {
  if (!isPlainObject(value)) throw bad("a guide fault must be an object");
  if (value.message !== undefined && typeof value.message !== "string") throw bad("message must be a string");
  return { message: text(value.message) || guideFailure };
}

const guideFailure = "The guide could not be generated";

interface DiagnosisStream {
  id: number;
  resume_id: number;
  pieces: number;
  /** "streaming", "held", "completed", "cut", "failed" or "closed by client". */
  state: string;
}

interface Guide {
  id: number;
  user_id: number;
  status: number;
  resume_id: number;
  resume_name: string;
  job_desc: string;
  created_at: string;
  finished_at: string;
  question_count: number;
  questions: { question: string; answer_idea: string; follow_up_questions: string[] }[];
  error_message: string;
}

const maxUploadBytes = 10 * 1024 * 1024;
const importFormats = ["pdf", "doc", "docx"];
const maxPageSize = 100;
const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
const text = (value: unknown) => (typeof value === "string" ? value : "");
const textList = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
/** The service's time texts: local date and time as "YYYY-MM-DD HH:mm:ss". */
const serviceTime = (at = new Date()) => {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
};

function paging(url: URL): { page: number; size: number } {
  const page = positiveInt(url.searchParams.get("page") ?? "1");
  const size = positiveInt(url.searchParams.get("size") ?? "10");
  if (page === null) throw bad("page must be a positive integer");
  if (size === null || size > maxPageSize) throw bad(`size must be between 1 and ${maxPageSize}`);
  return { page, size };
}

/** Work and project entries of a stored resume, whichever form it has. */
function experienceOf(resume: Record<string, unknown>): { work: string[]; project: string[] } {
  if (Array.isArray(resume.work_experience) || Array.isArray(resume.project_experience)) {
    return { work: textList(resume.work_experience), project: textList(resume.project_experience) };
  }
  const work: string[] = [];
  const project: string[] = [];
  for (const entry of textList(resume.project)) {
    const w = /^工作经历[：:]\s*/u.exec(entry);
    const p = /^项目经历[：:]\s*/u.exec(entry);
    if (w) work.push(entry.slice(w[0].length));
    else project.push(p ? entry.slice(p[0].length) : entry);
  }
  return { work, project };
}

/** The Markdown review of a resume, in pieces. */
function reviewOf(resume: Record<string, unknown>, jobDesc: string): string[] {
  const { work, project } = experienceOf(resume);
  const name = text(resume.name) || "this resume";
  const lines = [
    `## Overall\n\n`,
    `The resume **${name}** lists ${work.length} work and ${project.length} project entries.\n\n`,
    `## Strengths\n\n`,
    ...[...work, ...project].slice(0, 3).map((entry) => `- ${entry.slice(0, 60)}\n`),
    `\n## Suggestions\n\n`,
    `1. Quantify the results of each entry.\n`,
    `2. Lead with the technologies the role asks for.\n`,
    jobDesc ? `\n## Fit for the role\n\nThe target role asks for: ${jobDesc.slice(0, 80)}\n` : `\n## Next step\n\nAdd a target job description for a closer review.\n`,
  ];
  return lines;
}

function guideQuestions(resume: Record<string, unknown>, jobDesc: string): Guide["questions"] {
  const { work, project } = experienceOf(resume);
  const topics = [...work, ...project].slice(0, 3);
  const questions = topics.map((entry, i) => ({
    question: `Walk me through this experience: ${entry.slice(0, 60)}`,
    answer_idea: `Situation, task, action and result.\nName the hardest decision (${i + 1}).`,
    follow_up_questions: ["What would you do differently?", "How did you measure success?"],
  }));
  questions.push({
    question: jobDesc ? `Why are you a fit for: ${jobDesc.slice(0, 60)}?` : "Why do you want this role?",
    answer_idea: "",
    follow_up_questions: [],
  });
  return questions;
}

export const resumeRoutes: RouteGroup = {
  name: "resumes",
  install(standin, routes, control) {
    const resumes = new Map<number, StoredResume>();
    const diagnoses = new Map<number, Diagnosis>();
    const streams: DiagnosisStream[] = [];
    const guides = new Map<number, Guide>();
    const timers = new Set<NodeJS.Timeout>();
    const holds = new Set<() => void>();
    let nextResumeId = 1;
    let nextDiagnosisId = 1;
    let nextGuideId = 1;
    let stepMs = 1500;
    standin.replies.plays("/resume/diagnose", { stream: parseDiagnosisScript });
    standin.replies.plays("/prediction/:resume_id/predict", { fault: parseGuideFault });
    const releaseHolds = () => {
      for (const release of holds) release();
      holds.clear();
    };
    standin.onReset(() => {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      releaseHolds();
      resumes.clear();
      diagnoses.clear();
      streams.length = 0;
      guides.clear();
      nextResumeId = 1;
      nextDiagnosisId = 1;
      nextGuideId = 1;
      stepMs = 1500;
    });

    const mine = (user: User) => [...resumes.values()].filter((r) => r.user_id === user.user_id);
    const resumeOf = (user: User, raw: unknown): StoredResume => {
      const id = positiveInt(raw);
      const resume = id === null ? undefined : resumes.get(id);
      if (!resume || resume.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "The resume does not exist");
      return resume;
    };
    const view = (r: StoredResume) => {
      const { user_id: _owner, ...rest } = r;
      return { ...rest, resume_id: r.id };
    };

    routes.get("/resume/list", ({ req, res }) => {
      const user = requireUser(standin, req);
      sendJson(res, 200, { resume: mine(user).map(view) });
    });

    routes.post("/resume/save", (ctx) => {
      const user = requireUser(standin, ctx.req);
      const b = jsonBody(ctx);
      const name = text(b.name).trim();
      if (!name) throw bad("name is required");
      const work = textList(b.work_experience);
      const project = textList(b.project_experience);
      if (work.length > 3 || project.length > 3) throw bad("at most 3 work and 3 project entries");
      if ([...work, ...project].some((e) => [...e].length > 400)) throw bad("an entry holds at most 400 characters");
      const fields = {
        name,
        education: Array.isArray(b.education) ? b.education.filter(isPlainObject) : [],
        work_experience: work,
        project_experience: project,
        project: textList(b.project),
        update_time: serviceTime(),
      };
      if (b.resume_id === 0 || b.resume_id === undefined) {
        const resume: StoredResume = { id: nextResumeId++, user_id: user.user_id, resume_type: 1, ...fields };
        resumes.set(resume.id, resume);
        sendJson(ctx.res, 200, { resume_id: resume.id });
        return;
      }
      const resume = resumeOf(user, b.resume_id);
      // A save writes the two lists; the older single list goes with them.
      delete resume.project;
      Object.assign(resume, fields);
      sendJson(ctx.res, 200, { resume_id: resume.id });
    });

    routes.post("/resume/delete", (ctx) => {
      const user = requireUser(standin, ctx.req);
      const resume = resumeOf(user, jsonBody(ctx).resume_id);
      if (resume.resume_type === 2) throw new HttpError(403, ErrorCode.forbidden, "The example resume cannot be deleted");
      resumes.delete(resume.id);
      sendJson(ctx.res, 200, {});
    });

    routes.post("/resume/import_file", async (ctx: RequestContext) => {
      requireUser(standin, ctx.req);
      const parts = parseMultipart(ctx.rawBody, ctx.req.headers["content-type"]);
      const file = parts.find((p) => p.name === "file" && p.filename !== null);
      if (!file) throw bad("file is required");
      if (text(parts.find((p) => p.name === "model_key")?.data.toString("utf8")) === "") throw bad("model_key is required");
      if (file.data.length > maxUploadBytes) throw bad("The file is larger than 10 MB");
      const name = file.filename ?? "";
      const dot = name.lastIndexOf(".");
      const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
      if (!importFormats.includes(extension)) throw bad("Only PDF, DOC and DOCX files can be imported");
      let lines: string[];
      try {
        lines = await extractResumeText(file.data, extension);
      } catch (error) {
        if (error instanceof UnreadableFile) throw new HttpError(422, ErrorCode.parseError, error.message);
        throw error;
      }
      if (lines.length === 0) throw new HttpError(422, ErrorCode.parseError, "No text was found in the file");
      const draft = draftFromLines(lines);
      sendJson(ctx.res, 200, { data: { draft_id: `draft-${Date.now().toString(36)}`, parsed_resume: { id: 0, resume_type: 1, ...draft } } });
    });

    // The diagnosis stream.
    const sendEvent = (res: ServerResponse, data: unknown) =>
      new Promise<void>((resolve) => {
        if (res.destroyed) return resolve();
        res.write(`data: ${JSON.stringify(data)}\n\n`, () => resolve());
      });

    routes.post("/resume/diagnose", async (ctx) => {
      const user = requireUser(standin, ctx.req);
      const b = jsonBody(ctx);
      const info = isPlainObject(b.resume_info) ? b.resume_info : null;
      if (!info || !text(info.name).trim()) throw bad("resume_info with a name is required");
      const jobDesc = text(b.job_desc).trim();
      const used = standin.replies.takeScript<DiagnosisScript>("stream", ctx.method, ctx.path) ?? {};
      if (used.status) throw new HttpError(used.status, ErrorCode.systemError, used.message ?? "The diagnosis could not start");
      const stream: DiagnosisStream = { id: streams.length + 1, resume_id: positiveInt(info.resume_id) ?? 0, pieces: 0, state: "streaming" };
      streams.push(stream);
      const res = ctx.res;
      let clientGone = false;
      res.on("close", () => {
        if (!res.writableFinished) {
          clientGone = true;
          if (stream.state === "streaming" || stream.state === "held") stream.state = "closed by client";
        }
      });
      res.writeHead(200, { "Content-Type": "text/event-stream; charset=utf-8", "Cache-Control": "no-cache, no-transform", Connection: "keep-alive" });
      res.flushHeaders();
      const pieces = reviewOf(info, jobDesc);
      const gap = used.pieceDelayMs ?? 20;
      for (let i = 0; i < pieces.length; i++) {
        if (clientGone) return;
        if (used.error !== undefined && used.cutAfter === i) break;
        if (used.cutAfter === i) {
          stream.state = "cut";
          res.destroy();
          return;
        }
        if (used.holdAfter === i) {
          stream.state = "held";
          await new Promise<void>((resolve) => {
            holds.add(resolve);
            res.once("close", resolve);
          });
          if (clientGone) return;
          stream.state = "streaming";
        }
        if (i > 0 && gap > 0) await delay(gap);
        await sendEvent(res, { code: 0, type: "answer", content: pieces[i], is_end: i === pieces.length - 1 && used.error === undefined });
        stream.pieces += 1;
      }
      if (clientGone) return;
      if (used.error !== undefined) {
        await sendEvent(res, { type: "error", code: ErrorCode.systemError, message: used.error });
        stream.state = "failed";
        res.end();
        return;
      }
      stream.state = "completed";
      res.end();
      const diagnosis: Diagnosis = {
        id: nextDiagnosisId++,
        user_id: user.user_id,
        resume_id: stream.resume_id,
        created_at: new Date().toISOString(),
        job_desc: jobDesc,
        result: pieces.join(""),
      };
      diagnoses.set(diagnosis.id, diagnosis);
    });

    const diagnosisView = ({ user_id: _u, ...rest }: Diagnosis) => rest;
    const historyOf = (user: User, resumeId: number | null, url: URL) => {
      const { page, size } = paging(url);
      const list = [...diagnoses.values()]
        .filter((d) => d.user_id === user.user_id && (resumeId === null || d.resume_id === resumeId))
        .sort((a, b) => b.id - a.id);
      return { list: list.slice((page - 1) * size, page * size).map(diagnosisView), total: list.length };
    };
    routes.get("/resume/diagnosis/history", ({ req, res, url }) => {
      sendJson(res, 200, historyOf(requireUser(standin, req), null, url));
    });
    routes.get("/resume/:resume_id/diagnosis/history", ({ req, res, url, params }) => {
      const user = requireUser(standin, req);
      sendJson(res, 200, historyOf(user, resumeOf(user, params.resume_id).id, url));
    });
    routes.get("/resume/diagnosis/:id", ({ req, res, params }) => {
      const user = requireUser(standin, req);
      const id = positiveInt(params.id);
      const diagnosis = id === null ? undefined : diagnoses.get(id);
      if (!diagnosis || diagnosis.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "The diagnosis does not exist");
      sendJson(res, 200, diagnosisView(diagnosis));
    });

    // Preparation guides.
    const later = (fn: () => void) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        fn();
      }, stepMs);
      // A guide still building never keeps the process alive.
      timer.unref();
      timers.add(timer);
    };
    const fail = (guide: Guide, message: string) => {
      guide.status = 4;
      guide.error_message = message;
      guide.finished_at = serviceTime();
    };
    const build = (guide: Guide, resume: Record<string, unknown>, failWith: string | null) => {
      later(() => {
        if (guide.status !== 1) return;
        guide.status = 2;
        later(() => {
          if (guide.status !== 2) return;
          if (failWith !== null) return fail(guide, failWith);
          guide.questions = guideQuestions(resume, guide.job_desc);
          guide.question_count = guide.questions.length;
          guide.status = 3;
          guide.finished_at = serviceTime();
        });
      });
    };
    const guideView = ({ user_id: _u, resume_id: _r, questions, ...rest }: Guide, withQuestions: boolean) => (withQuestions ? { ...rest, questions } : rest);

    routes.post("/prediction/:resume_id/predict", (ctx) => {
      const user = requireUser(standin, ctx.req);
      const resume = resumeOf(user, ctx.params.resume_id);
      const body = ctx.rawBody.length > 0 ? jsonBody(ctx) : {};
      const jobDesc = text(body.jd).trim();
      if (jobDesc.length > 800) throw bad("jd holds at most 800 characters");
      const guide: Guide = {
        id: nextGuideId++,
        user_id: user.user_id,
        status: 1,
        resume_id: resume.id,
        resume_name: text(resume.name),
        job_desc: jobDesc,
        created_at: serviceTime(),
        finished_at: "",
        question_count: 0,
        questions: [],
        error_message: "",
      };
      guides.set(guide.id, guide);
      build(guide, resume, standin.replies.takeScript<GuideFault>("fault", ctx.method, ctx.path)?.message ?? null);
      // The older single-step page reads the questions from this reply.
      const data = guideQuestions(resume, jobDesc).map((q) => ({ question: q.question, answer: q.answer_idea || "Tell a short story with a result." }));
      sendJson(ctx.res, 200, { record_id: guide.id, data });
    });

    routes.get("/prediction/record", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const { page, size } = paging(url);
      const list = [...guides.values()].filter((g) => g.user_id === user.user_id).sort((a, b) => b.id - a.id);
      sendJson(res, 200, { list: list.slice((page - 1) * size, page * size).map((g) => guideView(g, false)), total: list.length });
    });

    routes.get("/prediction/:id/detail", ({ req, res, params }) => {
      const user = requireUser(standin, req);
      const id = positiveInt(params.id);
      const guide = id === null ? undefined : guides.get(id);
      if (!guide || guide.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "The guide does not exist");
      sendJson(res, 200, guideView(guide, true));
    });

    // Control.
    control.post("/resumes", ({ res, body }) => {
      if (!isPlainObject(body) || !isPlainObject(body.resume)) throw bad("{token, resume} is required");
      const user = standin.auth.lookup(text(body.token));
      if (!user) throw bad("token is not a session");
      const resume: StoredResume = { resume_type: 1, ...body.resume, id: nextResumeId++, user_id: user.user_id };
      resumes.set(resume.id, resume);
      sendJson(res, 200, { resume_id: resume.id });
    });
    control.get("/resume/diagnose/streams", ({ res }) => sendJson(res, 200, { streams }));
    control.post("/resume/diagnose/release", ({ res }) => {
      releaseHolds();
      sendJson(res, 200, { ok: true });
    });
    control.put("/prediction/settings", ({ res, body }) => {
      const ms = isPlainObject(body) ? body.stepMs : undefined;
      if (typeof ms !== "number" || !(ms >= 0)) throw bad("stepMs must be a number of milliseconds");
      stepMs = ms;
      sendJson(res, 200, { stepMs });
    });
    control.post("/prediction/advance", ({ res, body }) => {
      const guide = guides.get(positiveInt(isPlainObject(body) ? body.id : undefined) ?? 0);
      if (!guide) throw new HttpError(404, ErrorCode.recordNotFound, "no such guide");
      if (guide.status === 1) guide.status = 2;
      else if (guide.status === 2) {
        const resume = resumes.get(guide.resume_id) ?? {};
        guide.questions = guideQuestions(resume, guide.job_desc);
        guide.question_count = guide.questions.length;
        guide.status = 3;
        guide.finished_at = serviceTime();
      }
      sendJson(res, 200, { id: guide.id, status: guide.status });
    });
    control.post("/prediction/fail", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      const message = text(b.message) || guideFailure;
      const guide = guides.get(positiveInt(b.id) ?? 0);
      if (!guide) throw new HttpError(404, ErrorCode.recordNotFound, "no such guide");
      fail(guide, message);
      sendJson(res, 200, { id: guide.id, status: guide.status });
    });
  },
};
