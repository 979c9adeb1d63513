/**
 * Stream patches: what streamed events change on a card, how patches of one
 * card are combined while buffered, and how a buffer is applied to the card
 * list. `StreamPatchQueue` coalesces patches of all streams and applies them
 * at most every 80 ms (final events at once).
 */
import type { SessionMessage, VisionProgressStage } from "@/features/questions/session-message";
import { mergeToolTrace, mergeWholeToolTrace, type ToolTrace } from "./tool-trace";

export const streamPatchFlushMs = 80;

export interface StreamPatch {
  /** Appended. */
  thinkContent?: string;
  /** Appended. */
  answer?: string;
  fastResponse?: boolean;
  isThinkEnd?: boolean;
  isThinkExpanded?: boolean;
  isAnswerEnd?: boolean;
  answerError?: string;
  answerErrorCode?: number;
  visionProgressStage?: VisionProgressStage;
  /** A whole trace to merge. */
  toolTrace?: ToolTrace | null;
  /** A tool payload to merge. */
  toolTracePayload?: unknown;
}

/** A buffered patch: texts concatenated, flags replaced, tool payloads already merged into one trace. */
export interface BufferedPatch extends Omit<StreamPatch, "toolTracePayload"> {
  toolTrace?: ToolTrace | null;
}

/** Combines a new patch into the buffered patch of the same card. */
export function combinePatches(buffered: BufferedPatch | undefined, patch: StreamPatch): BufferedPatch {
  const { toolTracePayload, toolTrace, thinkContent, answer, ...flags } = patch;
  const out: BufferedPatch = { ...buffered, ...definedOnly(flags) };
  if (thinkContent !== undefined) out.thinkContent = (buffered?.thinkContent ?? "") + thinkContent;
  if (answer !== undefined) out.answer = (buffered?.answer ?? "") + answer;
  let trace = buffered?.toolTrace ?? null;
  if (toolTrace) trace = mergeWholeToolTrace(trace, toolTrace);
  if (toolTracePayload !== undefined) trace = mergeToolTrace(trace, toolTracePayload);
  if (trace) out.toolTrace = trace;
  return out;
}

function definedOnly<T extends object>(value: T): Partial<T> {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as Partial<T>;
}

/** Applies a buffered patch to one card. */
export function applyPatchToCard(card: SessionMessage, patch: BufferedPatch): SessionMessage {
  const next: SessionMessage = { ...card };
  let changed = false;
  const set = <K extends keyof SessionMessage>(key: K, value: SessionMessage[K] | undefined) => {
    if (value === undefined || next[key] === value) return;
    next[key] = value;
    changed = true;
  };
  if (patch.thinkContent) set("thinkContent", (card.thinkContent ?? "") + patch.thinkContent);
  if (patch.answer) set("answer", (card.answer ?? "") + patch.answer);
  set("fastResponse", patch.fastResponse);
  set("isThinkEnd", patch.isThinkEnd);
  set("isThinkExpanded", patch.isThinkExpanded);
  set("isAnswerEnd", patch.isAnswerEnd);
  set("visionProgressStage", patch.visionProgressStage);
  if (patch.answerError !== undefined) {
    set("answerErrorCode", patch.answerErrorCode);
    set("answerError", patch.answerError);
  }
  if (patch.toolTrace) {
    // The card keeps its trace when the merge yields no tools.
    const merged = mergeWholeToolTrace(card.toolTrace, patch.toolTrace);
    if (merged && merged.tools.length > 0 && merged !== card.toolTrace) set("toolTrace", merged);
  }
  return changed ? next : card;
}

/** Applies every buffered patch to the card list in one pass; cards that no longer exist are skipped. */
export function applyBufferedPatches(list: SessionMessage[], buffer: ReadonlyMap<string, BufferedPatch>): SessionMessage[] {
  if (buffer.size === 0) return list;
  let changed = false;
  const next = list.map((card) => {
    const patch = buffer.get(card.messageId);
    if (!patch) return card;
    const updated = applyPatchToCard(card, patch);
    if (updated !== card) changed = true;
    return updated;
  });
  return changed ? next : list;
}

export type MessageListApply = (update: (list: SessionMessage[]) => SessionMessage[]) => void;

/** The one patch buffer of a session page. */
export class StreamPatchQueue {
  readonly buffer = new Map<string, BufferedPatch>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly apply: MessageListApply,
    private readonly delayMs = streamPatchFlushMs,
  ) {}

  get timerRunning(): boolean {
    return this.timer !== null;
  }

  /** Buffers a patch; applies the buffer at once when `immediate`, else within 80 ms. */
  queueStreamPatch = (id: string, patch: StreamPatch, immediate = false): void => {
    this.buffer.set(id, combinePatches(this.buffer.get(id), patch));
    if (immediate) {
      this.flushStreamPatches();
      return;
    }
    if (this.timer === null) this.timer = setTimeout(this.flushStreamPatches, this.delayMs);
  };

  /** Applies every buffered patch in one state change. */
  flushStreamPatches = (): void => {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.buffer.size === 0) return;
    const taken = new Map(this.buffer);
    this.buffer.clear();
    this.apply((list) => applyBufferedPatches(list, taken));
  };

  /** Drops the buffer and the timer (unmount). */
  clear(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.buffer.clear();
  }
}
