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

/** A live item with the position of its session's first chunk among all chunks. */
export interface LiveItem {
  item: SessionItem;
  arrival: number;
}

interface LiveGroup {
  sessionId: string;
  /** Index of the session's first chunk among all chunks. */
  arrival: number;
  chunks: LiveChunk[];
  /** Whether the chunks arrived in time order (then they need no sorting). */
  ordered: boolean;
  lastTime: number;
  item: LiveItem | null;
}

function groupItem(group: LiveGroup): LiveItem {
  const list = group.ordered ? group.chunks : group.chunks.map((c, i) => ({ c, i })).sort((a, b) => a.c.time - b.c.time || a.i - b.i).map((e) => e.c);
  const of = (type: string) => list.filter((c) => c.type === type);
  const join = (type: string) => of(type).map((c) => text(c.content)).join("");
  const ended = (type: string) => of(type).some((c) => c.isEnd);
  const limited = list.some((c) => c.outputLimit === true);
  let trace: ToolTrace | null = null;
  for (const c of list) if (c.type === "tool_event" || c.type === "tool_result") trace = mergeToolTrace(trace, c.content);
  const images = displayableImages(of("image").map((c) => c.content).filter((c) => text(c) !== ""));
  const hadImages = of("image").some((c) => text(c.content) !== "");
  const item: SessionItem = {
    sessionId: group.sessionId,
    question: join("question"),
    questionComplete: ended("question"),
    answer: join("answer"),
    answerComplete: ended("answer") || limited,
    time: list[0]?.time ?? 0,
    fastResponse: of("answer").some((c) => c.fastResponse),
    outputLimit: limited,
    toolTrace: trace,
  };
  if (hadImages) item.images = images;
  const thinking = join("think");
  if (of("think").length > 0) {
    item.thinking = thinking;
    item.thinkingComplete = ended("think") || limited;
  }
  return { item, arrival: group.arrival };
}

/**
 * The live chunks grouped by session ("default" when a chunk has none).
 * Adding a chunk costs that chunk: the items are built when asked for, and
 * then only for the sessions that changed since, so a flood of chunks costs
 * one build per session per look instead of one build of everything per
 * chunk. Chunks of a session keep their arrival order when their times are
 * equal.
 */
export class LiveSessions {
  private readonly groups = new Map<string, LiveGroup>();
  private readonly changed = new Set<LiveGroup>();
  private count = 0;

  add(chunk: LiveChunk): void {
    const key = chunk.sessionId ?? "default";
    let group = this.groups.get(key);
    if (!group) {
      group = { sessionId: key, arrival: this.count, chunks: [], ordered: true, lastTime: -Infinity, item: null };
      this.groups.set(key, group);
    }
    if (chunk.time < group.lastTime) group.ordered = false;
    else group.lastTime = chunk.time;
    group.chunks.push(chunk);
    this.count += 1;
    this.changed.add(group);
  }

  /** How many chunks were added. */
  get size(): number {
    return this.count;
  }

  /** The chunks of one session, in arrival order. */
  chunksOf(sessionId: string): readonly LiveChunk[] {
    return this.groups.get(sessionId)?.chunks ?? [];
  }

  /** Every chunk, session by session. */
  allChunks(): LiveChunk[] {
    return [...this.groups.values()].flatMap((group) => group.chunks);
  }

  /** One item per session, in the order the sessions first arrived; a session that did not change keeps its item object. */
  items(): LiveItem[] {
    for (const group of this.changed) group.item = groupItem(group);
    this.changed.clear();
    return [...this.groups.values()].map((group) => group.item!);
  }
}

/**
 * One item per session of the live chunks. Chunks of a session keep their
 * arrival order when their times are equal; sessions whose first times are
 * equal keep the order in which they arrived.
 */
export function liveItems(chunks: readonly LiveChunk[]): LiveItem[] {
  const sessions = new LiveSessions();
  for (const chunk of chunks) sessions.add(chunk);
  return sessions.items();
}

/** History and live items, newest first; equal times keep the later arrival on top. */
export function orderItems(history: readonly SessionItem[], live: readonly LiveItem[]): SessionItem[] {
  const all = [...history.map((item, i) => ({ item, order: -1 - i })), ...live.map(({ item, arrival }) => ({ item, order: arrival }))];
  return all.sort((a, b) => b.item.time - a.item.time || b.order - a.order).map((e) => e.item);
}

/** History and live items of the given chunks, newest first. */
export function buildItems(history: readonly SessionItem[], chunks: readonly LiveChunk[]): SessionItem[] {
  return orderItems(history, liveItems(chunks));
}

/** How far apart (seconds) a stored detail and a live item of the same question may lie. */
export const storedMatchWindowSeconds = 300;

function sameQuestion(stored: SessionItem, live: SessionItem): boolean {
  const question = live.question.trim();
  if (question !== "") return stored.question.trim() === question;
  const a = stored.images ?? [];
  const b = live.images ?? [];
  return stored.question.trim() === "" && a.length > 0 && a.length === b.length && a.every((url, i) => url === b[i]);
}

/** Whether `answer` holds every non-blank piece, in order. */
function holdsPieces(answer: string, pieces: readonly string[]): boolean {
  let at = 0;
  for (const piece of pieces) {
    const part = piece.trim();
    if (part === "") continue;
    const found = answer.indexOf(part, at);
    if (found < 0) return false;
    at = found + part.length;
  }
  return true;
}

/** A live item that lost chunks, with the answer pieces it did get. */
export interface CutItem {
  item: SessionItem;
  answerPieces: readonly string[];
}

/**
 * The stored details that stand in for live items that lost chunks: the same
 * question (or, without one, the same images), stored within
 * `storedMatchWindowSeconds` of the live item, whose answer holds every
 * answer piece the live item got, in order. Each detail stands in for one
 * live item; the earliest live item picks first and takes the closest detail.
 * The result maps live session ids to their details.
 */
export function storedCounterparts(cut: readonly CutItem[], history: readonly SessionItem[]): Map<string, SessionItem> {
  const found = new Map<string, SessionItem>();
  const taken = new Set<SessionItem>();
  for (const { item, answerPieces } of [...cut].sort((a, b) => a.item.time - b.item.time)) {
    let best: SessionItem | null = null;
    for (const stored of history) {
      if (taken.has(stored) || !sameQuestion(stored, item)) continue;
      const distance = Math.abs(stored.time - item.time);
      if (distance > storedMatchWindowSeconds || !holdsPieces(stored.answer, answerPieces)) continue;
      if (!best || distance < Math.abs(best.time - item.time)) best = stored;
    }
    if (best) {
      found.set(item.sessionId, best);
      taken.add(best);
    }
  }
  return found;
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
