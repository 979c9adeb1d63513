/**
 * The trace of the tools the service used for an answer (web search, image
 * processing, calculator, code interpreter, knowledge recall): parsing of
 * stored and streamed traces, merging of streamed tool payloads, and the
 * status and visibility rules of the display.
 *
 * Merging is idempotent (a payload merged twice changes nothing more) and,
 * for the progress a stream reports (events, rising statuses, growing
 * results), independent of the order in which payloads arrive: entries keep
 * the fixed order of the tool names, events are sorted by time.
 */
import { isRecord } from "@/lib/is-record";

export const toolNames = ["web_search", "image_process", "calculator", "code_interpreter", "knowledge_recall"] as const;
export type ToolName = (typeof toolNames)[number];

export const toolStatuses = ["in_progress", "completed", "failed", "skipped"] as const;
export type ToolStatus = (typeof toolStatuses)[number];

export interface ToolEvent {
  stage: string;
  time?: number;
  at?: number;
  display_key?: string;
  message?: string;
  tool?: string;
}

export interface ToolSource {
  url?: string;
  title?: string;
  site?: string;
  site_name?: string;
}

export interface ImageOperation {
  type?: string;
  action?: string;
  image_index?: number;
  bbox?: unknown;
  crop?: unknown;
  degree?: number;
  scale?: number;
  points?: unknown;
  draw_line?: unknown;
  result_image_url?: string;
  summary?: string;
}

export interface CodeExecution {
  id: string;
  code?: string;
  logs?: string;
  status?: string;
  truncated?: boolean;
}

export interface KnowledgeItem {
  question: string;
  answer: string;
}

export interface ToolResults {
  sources?: ToolSource[];
  image_process?: { image_count?: number; operations?: ImageOperation[]; actions?: ImageOperation[] };
  calculator?: { expression?: string; result?: string; error?: string };
  code_interpreter?: { execution_count?: number; executions?: CodeExecution[]; details_truncated?: boolean };
  knowledge?: { items?: KnowledgeItem[] };
}

export interface ToolEntry {
  tool: ToolName;
  status: ToolStatus;
  error?: string;
  events: ToolEvent[];
  results?: ToolResults;
}

export interface ToolTrace {
  version: number;
  tools: ToolEntry[];
}

/** The `payload` of "tool_event" and "tool_result" events. */
export interface ToolPayload {
  trace?: unknown;
  tool?: unknown;
  event?: unknown;
}

export const toolStatusRank: Record<ToolStatus, number> = { completed: 3, failed: 2, skipped: 1, in_progress: 0 };

const terminalExecutionStatuses = new Set(["completed", "failed", "incomplete", "cancelled"]);

// --- small readers of untrusted values ---


function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}
function finiteNumber(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}
function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}
function definedFields<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as T;
}

export function isToolName(value: unknown): value is ToolName {
  return typeof value === "string" && (toolNames as readonly string[]).includes(value);
}
export function isToolStatus(value: unknown): value is ToolStatus {
  return typeof value === "string" && (toolStatuses as readonly string[]).includes(value);
}

function readEvent(value: unknown): ToolEvent | null {
  if (!isRecord(value) || typeof value.stage !== "string") return null;
  return definedFields({
    stage: value.stage,
    time: finiteNumber(value.time),
    at: finiteNumber(value.at),
    display_key: text(value.display_key),
    message: text(value.message),
    tool: text(value.tool),
  });
}

function readSource(value: unknown): ToolSource | null {
  if (!isRecord(value)) return null;
  return definedFields({ url: text(value.url), title: text(value.title), site: text(value.site), site_name: text(value.site_name) });
}

function readOperation(value: unknown): ImageOperation | null {
  if (!isRecord(value)) return null;
  return definedFields({
    type: text(value.type),
    action: text(value.action),
    image_index: finiteNumber(value.image_index),
    bbox: value.bbox ?? undefined,
    crop: value.crop ?? undefined,
    degree: finiteNumber(value.degree),
    scale: finiteNumber(value.scale),
    points: value.points ?? undefined,
    draw_line: value.draw_line ?? undefined,
    result_image_url: text(value.result_image_url),
    summary: text(value.summary),
  });
}

function readExecution(value: unknown): CodeExecution | null {
  if (!isRecord(value)) return null;
  const id = text(value.id) ?? (typeof value.id === "number" ? String(value.id) : undefined);
  if (id === undefined) return null;
  return definedFields({
    id,
    code: text(value.code),
    logs: text(value.logs),
    status: text(value.status),
    truncated: typeof value.truncated === "boolean" ? value.truncated : undefined,
  });
}

function readResults(value: unknown): ToolResults | undefined {
  if (!isRecord(value)) return undefined;
  const results: ToolResults = {};
  if (Array.isArray(value.sources)) results.sources = value.sources.map(readSource).filter((s): s is ToolSource => s !== null);
  if (isRecord(value.image_process)) {
    const image = value.image_process;
    results.image_process = definedFields({
      image_count: finiteNumber(image.image_count),
      operations: Array.isArray(image.operations) ? image.operations.map(readOperation).filter(isOperation) : undefined,
      actions: Array.isArray(image.actions) ? image.actions.map(readOperation).filter(isOperation) : undefined,
    });
  }
  if (isRecord(value.calculator)) {
    const calc = value.calculator;
    results.calculator = definedFields({ expression: scalarText(calc.expression), result: scalarText(calc.result), error: text(calc.error) });
  }
  if (isRecord(value.code_interpreter)) {
    const code = value.code_interpreter;
    results.code_interpreter = definedFields({
      execution_count: finiteNumber(code.execution_count),
      executions: Array.isArray(code.executions) ? code.executions.map(readExecution).filter((e): e is CodeExecution => e !== null) : undefined,
      details_truncated: typeof code.details_truncated === "boolean" ? code.details_truncated : undefined,
    });
  }
  if (isRecord(value.knowledge)) {
    const items = list(value.knowledge.items)
      .filter(isRecord)
      .map((item) => ({ question: text(item.question) ?? "", answer: text(item.answer) ?? "" }));
    results.knowledge = { items };
  }
  return results;
}

function isOperation(value: ImageOperation | null): value is ImageOperation {
  return value !== null;
}

function scalarText(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return undefined;
}

/** An entry of a stored or streamed trace; unknown tool names give null, an invalid status reads as "in_progress". */
function readEntry(value: unknown, strictStatus: boolean): ToolEntry | null {
  if (!isRecord(value) || !isToolName(value.tool)) return null;
  if (strictStatus && !isToolStatus(value.status)) return null;
  const results = readResults(value.results);
  return definedFields({
    tool: value.tool,
    status: isToolStatus(value.status) ? value.status : "in_progress",
    error: text(value.error) || undefined,
    events: list(value.events).map(readEvent).filter((e): e is ToolEvent => e !== null),
    results,
  });
}

// --- parsing ---

function holdsSomething(entry: ToolEntry): boolean {
  const r = entry.results;
  return (
    entry.events.length > 0 ||
    Boolean(entry.error) ||
    (r?.sources?.length ?? 0) > 0 ||
    (r?.image_process?.image_count ?? 0) > 0 ||
    r?.calculator?.result !== undefined ||
    (r?.code_interpreter?.execution_count ?? 0) > 0 ||
    (r?.code_interpreter?.executions?.length ?? 0) > 0 ||
    (r?.knowledge?.items?.length ?? 0) > 0
  );
}

/** A stored or streamed trace, or null when the value has no `tools` list. */
export function parseToolTrace(value: unknown): ToolTrace | null {
  if (!isRecord(value) || !Array.isArray(value.tools)) return null;
  let trace: ToolTrace = { version: finiteNumber(value.version) ?? 1, tools: [] };
  for (const raw of value.tools) {
    const entry = readEntry(raw, false);
    if (entry) trace = mergeToolEntry(trace, entry);
  }
  return { ...trace, tools: trace.tools.filter((entry) => entry.status !== "in_progress" || holdsSomething(entry)) };
}

// --- merging ---

function eventTime(event: ToolEvent): number {
  return event.time ?? event.at ?? 0;
}

function sameEvent(a: ToolEvent, b: ToolEvent): boolean {
  return a.stage === b.stage && eventTime(a) === eventTime(b) && a.display_key === b.display_key;
}

function compareEvents(a: ToolEvent, b: ToolEvent): number {
  // By time; equal times in a fixed order, so the list does not depend on arrival order.
  return (
    eventTime(a) - eventTime(b) ||
    a.stage.localeCompare(b.stage) ||
    (a.display_key ?? "").localeCompare(b.display_key ?? "") ||
    (a.message ?? "").localeCompare(b.message ?? "")
  );
}

function mergeEvents(old: ToolEvent[], added: ToolEvent[]): ToolEvent[] {
  const out = [...old];
  for (const event of added) if (!out.some((known) => sameEvent(known, event))) out.push(event);
  return out.sort(compareEvents);
}

function unionBy<T>(old: T[] | undefined, added: T[] | undefined, key: (item: T) => string): T[] | undefined {
  if (!old && !added) return undefined;
  const out: T[] = [];
  const seen = new Set<string>();
  for (const item of [...(old ?? []), ...(added ?? [])]) {
    const k = key(item);
    if (seen.has(k)) continue;
    seen.add(k);
    out.push(item);
  }
  return out;
}

function operationKey(op: ImageOperation, withImage: boolean): string {
  return JSON.stringify([
    op.type ?? op.action ?? "",
    op.image_index ?? null,
    op.bbox ?? null,
    Boolean(op.crop),
    op.degree ?? null,
    op.scale ?? null,
    op.points ?? null,
    Boolean(op.draw_line),
    withImage ? (op.result_image_url ?? "") : "",
  ]);
}

function mergeOperations(old: ImageOperation[] | undefined, added: ImageOperation[] | undefined): ImageOperation[] | undefined {
  if (!old && !added) return undefined;
  const out = [...(old ?? [])];
  for (const op of added ?? []) {
    if (out.some((known) => operationKey(known, true) === operationKey(op, true))) continue;
    const bare = operationKey(op, false);
    if (op.result_image_url) {
      // The same operation without its result image gives way to the one that carries it.
      const index = out.findIndex((known) => !known.result_image_url && operationKey(known, false) === bare);
      if (index >= 0) {
        out[index] = op;
        continue;
      }
    } else if (out.some((known) => known.result_image_url && operationKey(known, false) === bare)) {
      continue;
    }
    out.push(op);
  }
  return out;
}

function mergeExecution(old: CodeExecution, added: CodeExecution): CodeExecution {
  const keepStatus =
    old.status !== undefined && terminalExecutionStatuses.has(old.status) && !(added.status !== undefined && terminalExecutionStatuses.has(added.status));
  return definedFields({
    ...old,
    ...added,
    code: added.code ?? old.code,
    logs: added.logs ?? old.logs,
    status: keepStatus ? old.status : (added.status ?? old.status),
    truncated: old.truncated || added.truncated ? true : (added.truncated ?? old.truncated),
  });
}

function mergeExecutions(old: CodeExecution[] | undefined, added: CodeExecution[] | undefined): CodeExecution[] | undefined {
  if (!old && !added) return undefined;
  const out = [...(old ?? [])];
  for (const execution of added ?? []) {
    const index = out.findIndex((known) => known.id === execution.id);
    if (index >= 0) out[index] = mergeExecution(out[index]!, execution);
    else out.push(execution);
  }
  return out;
}

function maxDefined(a: number | undefined, b: number | undefined): number | undefined {
  if (a === undefined) return b;
  if (b === undefined) return a;
  return Math.max(a, b);
}

function mergeResults(old: ToolResults | undefined, added: ToolResults | undefined): ToolResults | undefined {
  if (!old) return added;
  if (!added) return old;
  const out: ToolResults = { ...old };
  if (added.sources || old.sources) out.sources = unionBy(old.sources, added.sources, (s) => `${s.url ?? ""}\n${s.title ?? ""}`);
  if (added.image_process || old.image_process) {
    const a = old.image_process ?? {};
    const b = added.image_process ?? {};
    out.image_process = definedFields({
      image_count: maxDefined(a.image_count, b.image_count),
      operations: mergeOperations(a.operations, b.operations),
      actions: mergeOperations(a.actions, b.actions),
    });
  }
  if (added.calculator) out.calculator = definedFields({ ...old.calculator, ...added.calculator });
  if (added.code_interpreter || old.code_interpreter) {
    const a = old.code_interpreter ?? {};
    const b = added.code_interpreter ?? {};
    out.code_interpreter = definedFields({
      execution_count: maxDefined(a.execution_count, b.execution_count),
      executions: mergeExecutions(a.executions, b.executions),
      details_truncated: a.details_truncated || b.details_truncated ? true : (b.details_truncated ?? a.details_truncated),
    });
  }
  if (added.knowledge || old.knowledge) {
    out.knowledge = { items: unionBy(old.knowledge?.items, added.knowledge?.items, (i) => `${i.question}\n${i.answer}`) ?? [] };
  }
  return out;
}

function isRepairableFailure(event: ToolEvent): boolean {
  return event.stage === "failed" && ((event.message ?? "").includes("未完成") || event.display_key === "tool.failed");
}

/**
 * A web search that found sources but reported an unfinished or generic
 * failure did its job: it shows as completed, without those failure events.
 */
function repairWebSearch(entry: ToolEntry): ToolEntry {
  if (entry.tool !== "web_search" || (entry.results?.sources?.length ?? 0) === 0) return entry;
  if (entry.status !== "failed" && entry.status !== "completed") return entry;
  if (!entry.events.some(isRepairableFailure)) return entry;
  // A completed search drops them too, so merging the same failure again changes nothing.
  return { ...entry, status: "completed", events: entry.events.filter((event) => !isRepairableFailure(event)) };
}

/** Merges one entry into a trace: the entry of the same tool is updated, or the entry appended. */
export function mergeToolEntry(trace: ToolTrace, entry: ToolEntry): ToolTrace {
  const index = trace.tools.findIndex((known) => known.tool === entry.tool);
  if (index < 0) {
    // Entries in the fixed order of the tool names, whatever order they arrived in.
    const tools = [...trace.tools, repairWebSearch({ ...entry, events: [...entry.events].sort(compareEvents) })];
    return { ...trace, tools: tools.sort((a, b) => toolNames.indexOf(a.tool) - toolNames.indexOf(b.tool)) };
  }
  const old = trace.tools[index]!;
  const merged: ToolEntry = definedFields({
    tool: old.tool,
    status: toolStatusRank[entry.status] > toolStatusRank[old.status] ? entry.status : old.status,
    error: entry.error || old.error,
    events: mergeEvents(old.events, entry.events),
    results: mergeResults(old.results, entry.results),
  });
  const tools = [...trace.tools];
  tools[index] = repairWebSearch(merged);
  return { ...trace, tools };
}

function toolOfEvent(event: ToolEvent): ToolName {
  if (isToolName(event.tool)) return event.tool;
  const words = `${event.display_key ?? ""} ${event.stage}`.toLowerCase();
  if (words.includes("knowledge")) return "knowledge_recall";
  if (words.includes("calculator") || words.includes("calculating")) return "calculator";
  if (words.includes("image") || words.includes("processing")) return "image_process";
  return "web_search";
}

function statusOfStage(stage: string): ToolStatus {
  return stage === "completed" || stage === "failed" || stage === "skipped" ? stage : "in_progress";
}

/** Merges a tool payload ({trace} or {tool, event}) into a trace; invalid payloads leave it as it is. */
export function mergeToolTrace(trace: ToolTrace | null | undefined, payload: unknown): ToolTrace | null {
  const base: ToolTrace = trace ?? { version: 1, tools: [] };
  if (!isRecord(payload)) return trace ?? null;
  let next = base;
  if (payload.trace !== undefined) {
    const incoming = parseToolTrace(payload.trace);
    if (!incoming) return trace ?? null;
    for (const entry of incoming.tools) next = mergeToolEntry(next, entry);
  } else {
    const entry = readEntry(payload.tool, true);
    if (entry) next = mergeToolEntry(next, entry);
    const event = readEvent(payload.event);
    if (event && (event.time !== undefined || event.at !== undefined)) {
      next = mergeToolEntry(next, { tool: toolOfEvent(event), status: statusOfStage(event.stage), events: [event] });
    }
  }
  return next.tools.length > 0 ? next : (trace ?? null);
}

/** Merges a whole trace (as a payload with `trace`). */
export function mergeWholeToolTrace(trace: ToolTrace | null | undefined, whole: ToolTrace | null | undefined): ToolTrace | null {
  return whole ? mergeToolTrace(trace, { trace: whole }) : (trace ?? null);
}

// --- display rules ---

const codeStages = new Set(["running", "result", "completed", "failed"]);

/** The status a chip shows: the entry's, except for the code interpreter, which follows its executions and stages. */
export function effectiveToolStatus(entry: ToolEntry): ToolStatus {
  if (entry.tool !== "code_interpreter") return entry.status;
  const executions = entry.results?.code_interpreter?.executions ?? [];
  if (executions.length > 0) {
    if (executions.some((e) => !terminalExecutionStatuses.has(e.status ?? ""))) return entry.status === "failed" ? "failed" : "in_progress";
    return executions.some((e) => e.status !== "completed") ? "failed" : "completed";
  }
  const last = [...entry.events].reverse().find((event) => codeStages.has(event.stage));
  if (last?.stage === "result" || last?.stage === "completed") return "completed";
  if (last?.stage === "running" && entry.status === "in_progress") return "in_progress";
  return entry.status;
}

/** Whether an entry gets a chip. */
export function isToolTraceVisible(entry: ToolEntry): boolean {
  if (entry.tool === "web_search") return (entry.results?.sources?.length ?? 0) > 0 || entry.status === "completed";
  if (entry.tool === "code_interpreter") {
    const code = entry.results?.code_interpreter;
    return (code?.execution_count ?? 0) > 0 || (code?.executions?.length ?? 0) > 0 || entry.events.some((e) => e.stage === "running" || e.stage === "result");
  }
  return true;
}

/** Whether a trace has anything to show. */
export function hasToolTrace(trace: ToolTrace | null | undefined): trace is ToolTrace {
  return Boolean(trace && trace.tools.some(isToolTraceVisible));
}
