/**
 * The sync viewer's items: one question with its thinking, images, tools and
 * answer. History items come from the record's stored details; live items
 * are built from the chunks the sync socket delivers, grouped by session.
 */
import { mergeToolTrace, parseToolTrace, type ToolTrace } from "@/features/answers/tool-trace";
import { isDisplayableImageUrl } from "@/services/displayable-image";

export interface SessionItem {
  sessionId: string;
  question: string;
  questionComplete: boolean;
  answer: string;
  answerComplete: boolean;
  /** Unix seconds. */
  time: number;
  images?: string[];
  thinking?: string;
  thinkingComplete?: boolean;
  toolTrace?: ToolTrace | null;
  fastResponse: boolean;
  outputLimit: boolean;
  pendingQuestionId?: string;
}

export interface LiveChunk {
  id: string;
  type: string;
  content: unknown;
  isEnd: boolean;
  fastResponse: boolean;
  /** Unix seconds. */
  time: number;
  sessionId?: string;
  outputLimit?: boolean;
}

export interface StoredDetail {
  create_time?: unknown;
  question?: unknown;
  answer?: unknown;
  images?: unknown;
  think?: unknown;
  tool_trace?: unknown;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const seconds = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** Image addresses that may be shown: https, the service's own, or this page's own blob: addresses. */
export function displayableImages(list: unknown): string[] {
  return Array.isArray(list) ? list.filter((url): url is string => isDisplayableImageUrl(url)) : [];
}

export function historyItems(details: unknown): SessionItem[] {
  if (!Array.isArray(details)) return [];
  const sorted = details
    .filter((d): d is StoredDetail => d !== null && typeof d === "object")
    .map((d, index) => ({ d, index }))
    .sort((a, b) => seconds(b.d.create_time) - seconds(a.d.create_time) || a.index - b.index);
  return sorted.map(({ d }, position) => {
    const trace = d.tool_trace !== undefined && d.tool_trace !== null ? parseToolTrace(d.tool_trace) : null;
    const images = displayableImages(d.images);
    const item: SessionItem = {
      sessionId: `history-${seconds(d.create_time)}-${position}`,
      question: text(d.question),
      questionComplete: true,
      answer: text(d.answer),
      answerComplete: true,
      time: seconds(d.create_time),
      fastResponse: (d.tool_trace as { fast_response?: unknown } | null | undefined)?.fast_response === true,
      outputLimit: false,
      toolTrace: trace,
    };
    if (images.length > 0) item.images = images;
    if (typeof d.think === "string") {
      item.thinking = d.think;
      item.thinkingComplete = true;
    }
    return item;
  });
}

/**
 * One item per session of the live chunks. Chunks of a session keep their
 * arrival order when their times are equal; sessions whose first times are
 * equal keep the order in which they arrived.
 */
export function liveItems(chunks: readonly LiveChunk[]): (SessionItem & { arrival: number })[] {
  const groups = new Map<string, { chunks: LiveChunk[]; arrival: number }>();
  chunks.forEach((chunk, index) => {
    const key = chunk.sessionId ?? "default";
    const group = groups.get(key) ?? { chunks: [], arrival: index };
    group.chunks.push(chunk);
    groups.set(key, group);
  });
  const out: (SessionItem & { arrival: number })[] = [];
  for (const [sessionId, group] of groups) {
    const list = group.chunks.map((c, i) => ({ c, i })).sort((a, b) => a.c.time - b.c.time || a.i - b.i).map((e) => e.c);
    const of = (type: string) => list.filter((c) => c.type === type);
    const join = (type: string) => of(type).map((c) => text(c.content)).join("");
    const ended = (type: string) => of(type).some((c) => c.isEnd);
    const limited = list.some((c) => c.outputLimit === true);
    let trace: ToolTrace | null = null;
    for (const c of list) if (c.type === "tool_event" || c.type === "tool_result") trace = mergeToolTrace(trace, c.content);
    const images = displayableImages(of("image").map((c) => c.content).filter((c) => text(c) !== ""));
    const hadImages = of("image").some((c) => text(c.content) !== "");
    const item: SessionItem & { arrival: number } = {
      sessionId,
      question: join("question"),
      questionComplete: ended("question"),
      answer: join("answer"),
      answerComplete: ended("answer") || limited,
      time: list[0]?.time ?? 0,
      fastResponse: of("answer").some((c) => c.fastResponse),
      outputLimit: limited,
      toolTrace: trace,
      arrival: group.arrival,
    };
    if (hadImages) item.images = images;
    const thinking = join("think");
    if (of("think").length > 0) {
      item.thinking = thinking;
      item.thinkingComplete = ended("think") || limited;
    }
    out.push(item);
  }
  return out;
}

/** History and live items, newest first; equal times keep the later arrival on top. */
export function buildItems(history: readonly SessionItem[], chunks: readonly LiveChunk[]): SessionItem[] {
  const live = liveItems(chunks);
  const all = [...history.map((item, i) => ({ item, order: -1 - i })), ...live.map(({ arrival, ...item }) => ({ item, order: arrival }))];
  return all.sort((a, b) => b.item.time - a.item.time || b.order - a.order).map((e) => e.item);
}

export interface PendingState {
  pending: { id: string; text: string; canAnswer: boolean } | null;
  /** Milliseconds since the epoch of the last "interview_pending". */
  lastPendingAt: number;
  /** First-seen time (Unix seconds) of the pending identifier. */
  firstSeen: { id: string; time: number } | null;
}

export const pendingMatchWindowSeconds = 30;

/** The displayed list: the pending question on top, as its own item or as the mark on the newest item. */
export function withPending(items: readonly SessionItem[], state: PendingState, active: boolean): SessionItem[] {
  const pending = state.pending;
  if (!active || !pending || pending.text.trim() === "") return [...items];
  const newest = items[0];
  const lastSeconds = state.lastPendingAt / 1000;
  if (newest && newest.question === pending.text && Math.abs(lastSeconds - newest.time) <= pendingMatchWindowSeconds) {
    return [{ ...newest, pendingQuestionId: pending.id }, ...items.slice(1)];
  }
  const time = state.firstSeen?.id === pending.id ? state.firstSeen.time : Math.floor(lastSeconds);
  return [
    {
      sessionId: `pending-${pending.id}`,
      question: pending.text,
      questionComplete: false,
      answer: "",
      answerComplete: false,
      time,
      fastResponse: false,
      outputLimit: false,
      pendingQuestionId: pending.id,
    },
    ...items,
  ];
}
