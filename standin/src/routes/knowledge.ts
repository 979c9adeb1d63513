// /knowledge/*: knowledge groups of question-answer pairs ("qa") or document
// pieces ("document"), their items with search and paging, and imports:
// the question template as a real spreadsheet or CSV file, a preview parsed
// from the uploaded file (CSV, .xlsx, .docx, PDF) and the confirmed
// import, which runs as a background task for documents.
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RequestContext, RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import type { User } from "../auth/store.js";
import { parseCsv, readDocx, readPdfLines, readXlsx, writeCsv, writeXlsx } from "../office-files.js";
import { parseMultipart } from "./copilot-vision.js";
import { notLoggedInMessage } from "./user.js";

export type KnowledgeType = "qa" | "document";

interface Group {
  id: number;
  user_id: number;
  group_name: string;
  knowledge_type: KnowledgeType;
  created_at: number;
  updated_at: number;
  last_content_updated_at: number;
}

interface QaItem {
  id: number;
  group_id: number;
  question: string;
  answer: string;
  updated_at: number;
}

interface Chunk {
  id: number;
  group_id: number;
  content: string;
  updated_at: number;
}

interface FailedItem {
  index: number;
  reason: string;
}

export interface ImportTask {
  task_id: string;
  user_id: number;
  group_id: number;
  status: "running" | "success" | "failed";
  processed_count: number;
  total_count: number;
  inserted_count: number;
  failed_items: FailedItem[];
  error_message: string;
  /** The pieces still to insert. */
  pending: string[];
  /** Fail with this message after the first piece (set by the control API). */
  failWith: string | null;
}

/** The service's limits: items per group and code points per item (question and answer together). */
export const knowledgeItemLimit = 80;
export const knowledgeCharLimit = 400;
const maxPageSize = 100;
const maxUploadBytes = 10 * 1024 * 1024;
const qaFormats = ["xlsx", "xls", "csv"];
const documentFormats = ["docx", "doc", "pdf"];

const nowSeconds = () => Math.floor(Date.now() / 1000);
const codePoints = (text: string) => [...text].length;
const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);

/** The scripted failure of the next document import. */
interface ImportFault {
  message: string;
}

function parseImportFault(value: unknown): ImportFault {
  if (!isPlainObject(value) || typeof value.message !== "string") throw bad("an import fault is {message}");
  return { message: value.message };
}

/** The request's signed-in user, or a 401 with the service's body. */
export function requireUser(standin: Standin, req: IncomingMessage): User {
  const user = standin.userOf(req);
  if (!user) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
  return user;
}

/** A positive whole number from a JSON value or a query text. */
export function positiveInt(value: unknown): number | null {
  const n = typeof value === "number" ? value : typeof value === "string" && /^[1-9][0-9]{0,15}$/.test(value) ? Number(value) : NaN;
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

function requireId(value: unknown, field: string): number {
  const id = positiveInt(value);
  if (id === null) throw bad(`${field} is required`);
  return id;
}

function paging(url: URL): { page: number; size: number; keyword: string } {
  const page = positiveInt(url.searchParams.get("page") ?? "1");
  const size = positiveInt(url.searchParams.get("size") ?? "10");
  if (page === null) throw bad("page must be a positive integer");
  if (size === null || size > maxPageSize) throw bad(`size must be between 1 and ${maxPageSize}`);
  return { page, size, keyword: (url.searchParams.get("keyword") ?? "").trim().toLowerCase() };
}

function pageOf<T>(items: T[], page: number, size: number): T[] {
  return items.slice((page - 1) * size, page * size);
}

/** Cuts document text into pieces of at most `limit` code points, keeping paragraphs together where they fit. */
export function cutIntoPieces(paragraphs: string[], limit = knowledgeCharLimit): string[] {
  const pieces: string[] = [];
  let current = "";
  const flush = () => {
    if (current.trim()) pieces.push(current.trim());
    current = "";
  };
  for (const raw of paragraphs) {
    const paragraph = raw.replace(/\s+/g, " ").trim();
    if (!paragraph) continue;
    const chars = [...paragraph];
    if (chars.length > limit) {
      flush();
      for (let i = 0; i < chars.length; i += limit) pieces.push(chars.slice(i, i + limit).join("").trim());
      continue;
    }
    const joined = current ? `${current}\n${paragraph}` : paragraph;
    if (codePoints(joined) > limit) {
      flush();
      current = paragraph;
    } else current = joined;
  }
  flush();
  return pieces.filter((p) => p.length > 0);
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export const knowledgeRoutes: RouteGroup = {
  name: "knowledge",
  install(standin, routes, control) {
    const groups = new Map<number, Group>();
    const qaItems = new Map<number, QaItem>();
    const chunks = new Map<number, Chunk>();
    const tasks = new Map<string, ImportTask>();
    const timers = new Set<NodeJS.Timeout>();
    let nextGroupId = 1;
    let nextItemId = 1;
    let stepMs = 250;
    // The next document import fails after its first piece: {path: "/knowledge/import/confirm", fault: {message}}
    // queued with POST /__control/replies (task polls that fail are plain replies for /knowledge/import/task).
    standin.replies.plays("/knowledge/import/confirm", { fault: parseImportFault });
    const clearTimers = () => {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    };
    standin.onReset(() => {
      clearTimers();
      groups.clear();
      qaItems.clear();
      chunks.clear();
      tasks.clear();
      nextGroupId = 1;
      nextItemId = 1;
      stepMs = 250;
    });

    const itemsOf = (group: Group): (QaItem | Chunk)[] =>
      group.knowledge_type === "qa" ? [...qaItems.values()].filter((q) => q.group_id === group.id) : [...chunks.values()].filter((c) => c.group_id === group.id);
    const countOf = (group: Group) => itemsOf(group).length;
    const groupView = (g: Group) => {
      const qa = g.knowledge_type === "qa" ? countOf(g) : 0;
      const chunkCount = g.knowledge_type === "document" ? countOf(g) : 0;
      return {
        id: g.id,
        group_name: g.group_name,
        knowledge_type: g.knowledge_type,
        qa_count: qa,
        chunk_count: chunkCount,
        content_count: qa + chunkCount,
        last_content_updated_at: g.last_content_updated_at,
        updated_at: g.updated_at,
        created_at: g.created_at,
      };
    };
    const groupOf = (user: User, raw: unknown, field = "group_id"): Group => {
      const group = groups.get(requireId(raw, field));
      // Another user's group reads as absent.
      if (!group || group.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Knowledge group not found");
      return group;
    };
    const touch = (group: Group) => {
      group.last_content_updated_at = nowSeconds();
    };
    const requireRoom = (group: Group, adding = 1) => {
      if (countOf(group) + adding > knowledgeItemLimit) throw bad(`A knowledge group holds at most ${knowledgeItemLimit} items`);
    };
    const requireLength = (text: string) => {
      if (codePoints(text) > knowledgeCharLimit) throw bad(`An entry holds at most ${knowledgeCharLimit} characters`);
    };
    const text = (value: unknown) => (typeof value === "string" ? value.trim() : "");
    const newest = <T extends { updated_at: number; id: number }>(a: T, b: T) => b.updated_at - a.updated_at || b.id - a.id;
    const createGroup = (user: User, name: string, type: KnowledgeType, at = nowSeconds()): Group => {
      const group: Group = { id: nextGroupId++, user_id: user.user_id, group_name: name, knowledge_type: type, created_at: at, updated_at: at, last_content_updated_at: 0 };
      groups.set(group.id, group);
      return group;
    };

    routes.get("/knowledge/group/list", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const { page, size, keyword } = paging(url);
      const mine = [...groups.values()]
        .filter((g) => g.user_id === user.user_id && (!keyword || g.group_name.toLowerCase().includes(keyword)))
        .sort((a, b) => b.created_at - a.created_at || b.id - a.id);
      sendJson(res, 200, { list: pageOf(mine, page, size).map(groupView), total: mine.length });
    });

    routes.post("/knowledge/group/upsert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const name = text(b.group_name);
      if (!name) throw bad("group_name is required");
      if (b.id === 0 || b.id === undefined) {
        if (b.knowledge_type !== "qa" && b.knowledge_type !== "document") throw bad('knowledge_type must be "qa" or "document"');
        sendJson(res, 200, { id: createGroup(user, name, b.knowledge_type).id });
        return;
      }
      const group = groupOf(user, b.id, "id");
      if (b.knowledge_type !== undefined && b.knowledge_type !== group.knowledge_type) throw bad("knowledge_type cannot be changed");
      group.group_name = name;
      group.updated_at = nowSeconds();
      sendJson(res, 200, { id: group.id });
    });

    routes.post("/knowledge/group/delete", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const group = groupOf(user, isPlainObject(body) ? body.id : undefined, "id");
      for (const item of itemsOf(group)) (group.knowledge_type === "qa" ? qaItems : chunks).delete(item.id);
      groups.delete(group.id);
      sendJson(res, 200, {});
    });

    // Item lists: {page, size, keyword?, group_id} → {list, total}, newest first.
    const listRoute = (path: string, type: KnowledgeType) =>
      routes.get(path, ({ req, res, url }) => {
        const user = requireUser(standin, req);
        const { page, size, keyword } = paging(url);
        const group = groupOf(user, url.searchParams.get("group_id"));
        if (group.knowledge_type !== type) throw bad(`group ${group.id} is not a ${type} group`);
        const found = itemsOf(group)
          .filter((item) => !keyword || ("content" in item ? item.content : `${item.question}\n${item.answer}`).toLowerCase().includes(keyword))
          .sort(newest);
        const list = pageOf(found, page, size).map((item) =>
          "content" in item ? { id: item.id, content: item.content, updated_at: item.updated_at } : { id: item.id, question: item.question, answer: item.answer, updated_at: item.updated_at },
        );
        sendJson(res, 200, { list, total: found.length });
      });
    listRoute("/knowledge/qa/list", "qa");
    listRoute("/knowledge/document/chunk/list", "document");

    const ownedItem = <T extends QaItem | Chunk>(user: User, store: Map<number, T>, raw: unknown): { item: T; group: Group } => {
      const item = store.get(requireId(raw, "id"));
      const group = item ? groups.get(item.group_id) : undefined;
      if (!item || !group || group.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Knowledge item not found");
      return { item, group };
    };
    const qaFields = (b: Record<string, unknown>) => {
      const question = text(b.question);
      const answer = text(b.answer);
      if (!question || !answer) throw bad("question and answer are required");
      requireLength(question + answer);
      return { question, answer };
    };

    routes.post("/knowledge/qa/insert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const group = groupOf(user, b.group_id);
      if (group.knowledge_type !== "qa") throw bad("question-answer pairs go into a qa group");
      const fields = qaFields(b);
      requireRoom(group);
      const item: QaItem = { id: nextItemId++, group_id: group.id, ...fields, updated_at: nowSeconds() };
      qaItems.set(item.id, item);
      touch(group);
      sendJson(res, 200, { id: item.id });
    });

    routes.post("/knowledge/qa/upsert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const { item, group } = ownedItem(user, qaItems, b.id);
      Object.assign(item, qaFields(b), { updated_at: nowSeconds() });
      touch(group);
      sendJson(res, 200, { id: item.id });
    });

    routes.post("/knowledge/document/chunk/upsert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const content = text(b.content);
      if (!content) throw bad("content is required");
      requireLength(content);
      if (b.id !== undefined && b.id !== 0) {
        const { item, group } = ownedItem(user, chunks, b.id);
        item.content = content;
        item.updated_at = nowSeconds();
        touch(group);
        sendJson(res, 200, { id: item.id });
        return;
      }
      const group = groupOf(user, b.group_id);
      if (group.knowledge_type !== "document") throw bad("document pieces go into a document group");
      requireRoom(group);
      const chunk: Chunk = { id: nextItemId++, group_id: group.id, content, updated_at: nowSeconds() };
      chunks.set(chunk.id, chunk);
      touch(group);
      sendJson(res, 200, { id: chunk.id });
    });

    const deleteRoute = (path: string, store: Map<number, QaItem> | Map<number, Chunk>) =>
      routes.post(path, ({ req, res, body }) => {
        const user = requireUser(standin, req);
        const ids = isPlainObject(body) && Array.isArray(body.ids) ? body.ids : null;
        if (!ids || ids.length === 0) throw bad("ids is required");
        const owned = ids.map((id) => ownedItem(user, store as Map<number, QaItem | Chunk>, id));
        for (const { item, group } of owned) {
          store.delete(item.id);
          touch(group);
        }
        sendJson(res, 200, {});
      });
    deleteRoute("/knowledge/qa/delete", qaItems);
    deleteRoute("/knowledge/document/chunk/delete", chunks);

    // The question template: a header row and two example pairs.
    routes.get("/knowledge/import/template", ({ req, res, url }) => {
      requireUser(standin, req);
      const format = url.searchParams.get("format");
      const rows = [
        ["question", "answer"],
        ["What is a hash map?", "A structure that maps keys to values through a hash function, with average constant-time lookups."],
        ["Tell me about a project you are proud of.", "Name the project, your part in it, one hard problem and the result in figures."],
      ];
      let data: Buffer;
      let type: string;
      if (format === "xlsx") {
        data = writeXlsx(rows, "Questions");
        type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
      } else if (format === "csv") {
        data = Buffer.from("\uFEFF" + writeCsv(rows), "utf8");
        type = "text/csv; charset=utf-8";
      } else throw bad('format must be "xlsx" or "csv"');
      res.writeHead(200, {
        "Content-Type": type,
        "Content-Length": data.length,
        "Content-Disposition": `attachment; filename="knowledge_qa_template.${format}"`,
        "Cache-Control": "no-store",
      });
      res.end(data);
    });

    routes.post("/knowledge/import/preview", async (ctx: RequestContext) => {
      const user = requireUser(standin, ctx.req);
      const parts = parseMultipart(ctx.rawBody, ctx.req.headers["content-type"]);
      const file = parts.find((p) => p.name === "file" && p.filename !== null);
      const groupField = parts.find((p) => p.name === "group_id");
      if (!file) throw bad("file is required");
      const group = groupOf(user, groupField?.data.toString("utf8").trim());
      if (file.data.length > maxUploadBytes) throw bad("The file is larger than 10 MB");
      const name = file.filename ?? "";
      const extension = extensionOf(name);
      const accepted = group.knowledge_type === "qa" ? qaFormats : documentFormats;
      if (!accepted.includes(extension)) throw bad(`Unsupported file format; use ${accepted.join(", ")}`);
      const warnings: string[] = [];
      if (group.knowledge_type === "qa") {
        let rows: string[][] | null;
        if (extension === "csv") rows = parseCsv(file.data.toString("utf8"));
        else if (extension === "xlsx") rows = readXlsx(file.data);
        else throw bad("Old .xls workbooks cannot be read; save the file as .xlsx or .csv");
        if (!rows) throw bad("The file is not a readable workbook");
        if (rows[0] && /^(question|问题)$/i.test((rows[0][0] ?? "").trim())) rows = rows.slice(1);
        const qaPairs: { question: string; answer: string }[] = [];
        rows.forEach((row, i) => {
          const question = (row[0] ?? "").trim();
          const answer = (row[1] ?? "").trim();
          if (!question && !answer) return;
          if (!question || !answer) warnings.push(`Row ${i + 2} has no ${question ? "answer" : "question"}`);
          qaPairs.push({ question, answer });
        });
        if (qaPairs.length === 0) warnings.push("No question-answer pairs were found in the file");
        sendJson(ctx.res, 200, { type: "qa", source_file_name: name, qa_pairs: qaPairs, chunks: [], warnings });
        return;
      }
      let paragraphs: string[] | null;
      if (extension === "docx") paragraphs = readDocx(file.data);
      else if (extension === "pdf") paragraphs = await readPdfLines(file.data).catch(() => null);
      else throw bad("Old .doc documents cannot be read; save the file as .docx or .pdf");
      if (!paragraphs) throw bad(`The file is not a readable .${extension} document`);
      const pieces = cutIntoPieces(paragraphs);
      if (pieces.length === 0) warnings.push("No text was found in the file");
      sendJson(ctx.res, 200, { type: "document", source_file_name: name, qa_pairs: [], chunks: pieces.map((content) => ({ content })), warnings });
    });

    const runTask = (task: ImportTask) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        const group = groups.get(task.group_id);
        const content = task.pending.shift();
        if (content !== undefined) {
          const index = task.processed_count;
          if (!group) task.failed_items.push({ index, reason: "The group was deleted" });
          else if (countOf(group) >= knowledgeItemLimit) task.failed_items.push({ index, reason: `The group holds at most ${knowledgeItemLimit} items` });
          else {
            const chunk: Chunk = { id: nextItemId++, group_id: group.id, content, updated_at: nowSeconds() };
            chunks.set(chunk.id, chunk);
            touch(group);
            task.inserted_count++;
          }
          task.processed_count++;
        }
        if (task.failWith !== null) {
          task.status = "failed";
          task.error_message = task.failWith;
          task.pending = [];
          return;
        }
        if (task.pending.length === 0) {
          task.status = "success";
          return;
        }
        runTask(task);
      }, stepMs);
      timers.add(timer);
    };

    routes.post("/knowledge/import/confirm", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const group = groupOf(user, b.group_id);
      if (b.type !== group.knowledge_type) throw bad(`type must be "${group.knowledge_type}" for this group`);
      if (group.knowledge_type === "qa") {
        const pairs = Array.isArray(b.qa_pairs) ? b.qa_pairs : null;
        if (!pairs || pairs.length === 0) throw bad("qa_pairs is required");
        const failed: FailedItem[] = [];
        let inserted = 0;
        pairs.forEach((pair, index) => {
          const p = isPlainObject(pair) ? pair : {};
          const question = text(p.question);
          const answer = text(p.answer);
          if (!question || !answer) failed.push({ index, reason: "question and answer are required" });
          else if (codePoints(question + answer) > knowledgeCharLimit) failed.push({ index, reason: `An entry holds at most ${knowledgeCharLimit} characters` });
          else if (countOf(group) >= knowledgeItemLimit) failed.push({ index, reason: `The group holds at most ${knowledgeItemLimit} items` });
          else {
            const item: QaItem = { id: nextItemId++, group_id: group.id, question, answer, updated_at: nowSeconds() };
            qaItems.set(item.id, item);
            inserted++;
          }
        });
        if (inserted > 0) touch(group);
        sendJson(res, 200, { inserted_count: inserted, failed_items: failed });
        return;
      }
      const list = Array.isArray(b.chunks) ? b.chunks : null;
      if (!list || list.length === 0) throw bad("chunks is required");
      const pending: string[] = [];
      const failed: FailedItem[] = [];
      list.forEach((chunk, index) => {
        const content = text(isPlainObject(chunk) ? chunk.content : undefined);
        if (!content) failed.push({ index, reason: "content is required" });
        else if (codePoints(content) > knowledgeCharLimit) failed.push({ index, reason: `An entry holds at most ${knowledgeCharLimit} characters` });
        else pending.push(content);
      });
      const task: ImportTask = {
        task_id: randomBytes(8).toString("hex"),
        user_id: user.user_id,
        group_id: group.id,
        status: "running",
        processed_count: 0,
        total_count: pending.length,
        inserted_count: 0,
        failed_items: failed,
        error_message: "",
        pending,
        failWith: standin.replies.takeScript<ImportFault>("fault", "POST", "/knowledge/import/confirm")?.message ?? null,
      };
      tasks.set(task.task_id, task);
      if (pending.length === 0) task.status = task.failWith === null ? "success" : "failed";
      else runTask(task);
      sendJson(res, 200, { inserted_count: 0, failed_items: failed, task_id: task.task_id, status: task.status, total_count: task.total_count });
    });

    routes.get("/knowledge/import/task", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const task = tasks.get(url.searchParams.get("task_id") ?? "");
      if (!task || task.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Import task not found");
      const { pending: _pending, failWith: _failWith, user_id: _user, ...view } = task;
      sendJson(res, 200, view);
    });

    // POST /knowledge/groups {token, count, knowledge_type?, prefix?}: seeds groups for the token's user
    // (named "<prefix> 001", …; the first is the oldest) → {ids}.
    control.post("/knowledge/groups", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      const user = standin.auth.lookup(typeof b.token === "string" ? b.token : null);
      if (!user) throw bad("token must name a session");
      const count = positiveInt(b.count);
      if (count === null || count > 1000) throw bad("count must be between 1 and 1000");
      const type: KnowledgeType = b.knowledge_type === "document" ? "document" : "qa";
      const prefix = typeof b.prefix === "string" ? b.prefix : "Group";
      const base = nowSeconds() - count;
      const ids = Array.from({ length: count }, (_, i) => createGroup(user, `${prefix} ${String(i + 1).padStart(3, "0")}`, type, base + i).id);
      sendJson(res, 200, { ids });
    });

    // POST /knowledge/import {stepMs?: n}: pieces of a document import are inserted every stepMs.
    control.post("/knowledge/import", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      if (b.stepMs !== undefined) {
        if (!(Number.isInteger(b.stepMs) && (b.stepMs as number) >= 0)) throw bad("stepMs must be a whole number");
        stepMs = b.stepMs as number;
      }
      sendJson(res, 200, { stepMs });
    });

    control.get("/knowledge/tasks", ({ res }) => {
      sendJson(res, 200, { tasks: [...tasks.values()].map(({ pending: _p, failWith: _f, ...task }) => task) });
    });

    return clearTimers;
  },
};
