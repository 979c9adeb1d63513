/**
 * SyncViewerController: everything the sync viewer page knows and does,
 * without React. It loads the record's history with the link's short token,
 * follows the session over the viewer socket, keeps the pending question,
 * sends "answer now" and remote-screenshot commands, applies the host's
 * scroll commands and turns into the ended, expired, invalid-link or
 * replaced state.
 *
 * Socket floods stay cheap: a chunk is added to its session without copying
 * what came before, the displayed items are built only when somebody looks
 * (`state`), and React is told at most once an animation frame
 * (`FrameBatch`).
 *
 * A viewer whose socket dropped while an answer streamed has lost that
 * answer's pieces for good; the service relays nothing twice. Such answers
 * are taken from the record's stored details instead, read again after the
 * reconnect and whenever such an answer ends (`storedCounterparts`).
 */
import { hasHttpStatus } from "@/services/api-client";
import { describeError } from "@/services/error-messages";
import { i18n } from "@/i18n";
import { SyncWebSocketClient, type SyncClientConfig } from "@/services/sync/sync-client";
import {
  applyImageCollection,
  isDeviceReplacedNotice,
  isUnauthorized,
  outputLimitCode,
  parseImageCollection,
  parseInterviewPending,
  parseRecordEnded,
  parseSyncError,
  thinkingOnlySessionId,
  type InterviewPending,
  type SyncMessage,
} from "@/services/sync/sync-messages";
import type { SyncCommandBody, SyncCommandReply } from "@/services/sync/sync-command";
import { RecordStatus } from "@/services/service-enums";
import { SnapshotStore } from "@/lib/snapshot-store";
import { FrameBatch, type RequestFrame } from "./frame-batch";
import { historyItems, LiveSessions, orderItems, storedCounterparts, withPending, type LiveChunk, type LiveItem, type SessionItem } from "./viewer-items";

export const pendingStaleMs = 5000;
export const answerNowAckTimeoutMs = 8000;
export const screenshotCooldownMs = 2000;
export const expiryProbeTimeoutMs = 5000;
/** A stored answer that is not there yet is looked for again after these delays. */
export const storedAnswerRetryMs = [1000, 2000, 4000] as const;

export interface ViewerRecord {
  status?: number;
  type?: number;
  company?: string;
  position?: string;
  [key: string]: unknown;
}

export interface SystemNotice {
  code: number;
  title: string;
  reason?: string;
  suggestion?: string;
}

export interface ViewerState {
  connected: boolean;
  reconnecting: boolean;
  attempt: number;
  disconnectedBox: boolean;
  replaced: boolean;
  ended: boolean;
  expired: boolean;
  /** The service refused the link for this record (another user's token, or no such record). */
  invalid: boolean;
  loading: boolean;
  error: string | null;
  notice: SystemNotice | null;
  record: ViewerRecord | null;
  history: SessionItem[];
  /** How many live chunks arrived (the chunks themselves stay with the controller). */
  chunkCount: number;
  collected: string[];
  pending: InterviewPending | null;
  lastPendingAt: number;
  firstSeen: { id: string; time: number } | null;
  answerNowInFlight: string | null;
  screenshotSending: boolean;
  screenshotCooling: boolean;
  paused: boolean;
  /** The displayed items, newest first, with the pending question. */
  items: SessionItem[];
}

export type ViewerNoticeKind = "success" | "warning" | "error";

export interface ViewerDependencies {
  recordId: string;
  token: string;
  getDetail(options?: { timeoutMs?: number }): Promise<{ info?: ViewerRecord; details?: unknown }>;
  postCommand(body: SyncCommandBody): Promise<SyncCommandReply>;
  notify(kind: ViewerNoticeKind, text: string): void;
  createClient?: (config: SyncClientConfig) => Pick<SyncWebSocketClient, "connect" | "disconnect" | "permanentDisconnect">;
  /** Scrolls for the host's scroll commands; the page passes its DOM scroller. */
  scroll?: (command: ScrollCommand) => void;
  /** Raises the translation layer's window event. */
  translationUpdate?: (detail: { recordId: number; type: string; content: unknown }) => void;
  now?: () => number;
  /** When changes reach the store (tests pass their own frames); animation frames by default. */
  requestFrame?: RequestFrame;
}

export interface ScrollCommand {
  direction: "up" | "down";
  unit: string;
  amount: number;
  target: string;
}

const t = (key: string, options?: Record<string, unknown>): string => i18n.t(key as never, options as never) as unknown as string;

/** What a refused request says about the link: a 401 has expired it; a 403 or 404 means it does not open this record. */
function linkRefusal(error: unknown): "expired" | "invalid" | null {
  if (isUnauthorized(error)) return "expired";
  if (hasHttpStatus(error, 403, 404)) return "invalid";
  return null;
}

function randomId(): string {
  return Math.random().toString(36).slice(2, 9).padEnd(7, "0");
}

export function parseScrollCommand(message: SyncMessage): ScrollCommand | null {
  const content = message.content as Record<string, unknown> | null | undefined;
  if (!content || typeof content !== "object" || content.command !== "scroll") return null;
  if (content.action !== "up" && content.action !== "down") return null;
  const payload = (content.payload && typeof content.payload === "object" ? content.payload : {}) as Record<string, unknown>;
  return {
    direction: content.action,
    unit: typeof payload.unit === "string" ? payload.unit : "px",
    amount: typeof payload.amount === "number" && Number.isFinite(payload.amount) ? payload.amount : 200,
    target: typeof payload.target === "string" ? payload.target : "content",
  };
}

const initialState = (): ViewerState => ({
  connected: false,
  reconnecting: false,
  attempt: 0,
  disconnectedBox: false,
  replaced: false,
  ended: false,
  expired: false,
  invalid: false,
  loading: true,
  error: null,
  notice: null,
  record: null,
  history: [],
  chunkCount: 0,
  collected: [],
  pending: null,
  lastPendingAt: 0,
  firstSeen: null,
  answerNowInFlight: null,
  screenshotSending: false,
  screenshotCooling: false,
  paused: false,
  items: [],
});

export class SyncViewerController {
  readonly store = new SnapshotStore<ViewerState>(initialState());
  private client: ReturnType<NonNullable<ViewerDependencies["createClient"]>> | null = null;
  private ackTimer: ReturnType<typeof setTimeout> | null = null;
  private coolTimer: ReturnType<typeof setTimeout> | null = null;
  private staleTimer: ReturnType<typeof setInterval> | null = null;
  private probing = false;
  private disposed = false;
  private readonly now: () => number;
  /** The current state; its `items` are rebuilt only when `state` is read after a change. */
  private s: ViewerState = initialState();
  private itemsStale = false;
  private readonly live = new LiveSessions();
  private readonly batch: FrameBatch;
  /** Live sessions that were still answering when the socket dropped: they may have lost pieces. */
  private readonly cut = new Set<string>();
  /** Cut live sessions whose stored detail was found: the detail's content under the live session's id. */
  private stored = new Map<string, SessionItem>();
  /** The history without the details that stand in for cut live sessions. */
  private shownHistory: SessionItem[] = [];
  private detailRead: Promise<void> | null = null;
  private detailReadAgain = false;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private retries = 0;

  constructor(private readonly deps: ViewerDependencies) {
    this.now = deps.now ?? Date.now;
    this.batch = new FrameBatch(() => this.store.set(this.state), deps.requestFrame);
  }

  /** The current state, with the displayed items built from what arrived so far. */
  get state(): ViewerState {
    if (this.itemsStale) {
      this.itemsStale = false;
      this.s = { ...this.s, items: this.buildItems() };
    }
    return this.s;
  }

  private patch(change: Partial<ViewerState>): void {
    this.s = { ...this.s, ...change };
    this.itemsStale = true;
    if (!this.disposed) this.batch.changed();
  }

  private buildItems(): SessionItem[] {
    const live: LiveItem[] = this.live.items().map((entry) => {
      const stored = this.stored.get(entry.item.sessionId);
      return stored ? { item: stored, arrival: entry.arrival } : entry;
    });
    const s = this.s;
    return withPending(orderItems(this.shownHistory, live), s, !s.ended && !s.expired && !s.invalid);
  }

  /** Loads the record, then follows the session unless it already ended. */
  async start(): Promise<void> {
    this.staleTimer = setInterval(() => this.dropStalePending(), 1000);
    try {
      const detail = await this.deps.getDetail();
      if (this.disposed) return;
      const record = detail.info ?? null;
      this.setHistory(historyItems(detail.details));
      this.patch({ record, ended: record?.status === RecordStatus.RecordStatusFinish });
    } catch (error) {
      if (this.disposed) return;
      if (!this.refused(error)) this.patch({ error: t("interfaceText.sessionLoadFailed") });
    }
    this.patch({ loading: false });
    if (!this.s.replaced && !this.s.ended && !this.s.expired && !this.s.invalid) this.connect();
  }

  /** A refusal of the link ends the page in its expired or invalid-link state; says whether it was one. */
  private refused(error: unknown): boolean {
    const refusal = linkRefusal(error);
    if (refusal === "expired") this.markLinkExpired();
    else if (refusal === "invalid") this.markLinkInvalid();
    return refusal !== null;
  }

  /** Takes the stored details as the history; those that stand in for cut live answers show in their place. */
  private setHistory(history: SessionItem[]): void {
    const cut = this.live
      .items()
      .filter(({ item }) => this.cut.has(item.sessionId))
      .map(({ item }) => ({
        item,
        answerPieces: this.live
          .chunksOf(item.sessionId)
          .filter((c) => c.type === "answer")
          .map((c) => (typeof c.content === "string" ? c.content : "")),
      }));
    const found = storedCounterparts(cut, history);
    const standIns = new Set(found.values());
    // A stand-in keeps the live item's id and place, so its card stays where it was.
    this.stored = new Map();
    for (const { item } of cut) {
      const detail = found.get(item.sessionId);
      if (detail) this.stored.set(item.sessionId, { ...detail, sessionId: item.sessionId, time: item.time });
    }
    this.shownHistory = history.filter((item) => !standIns.has(item));
    this.patch({ history });
  }

  /** Whether a cut live answer still waits for its stored detail. */
  private missingStoredAnswers(): boolean {
    for (const sessionId of this.cut) if (!this.stored.has(sessionId)) return true;
    return false;
  }

  /**
   * Reads the record again (one read at a time; a request made meanwhile
   * reads once more after it) and takes its details. While a cut answer's
   * detail is still missing, it looks again after 1, 2 and 4 s.
   */
  private readDetails(retry = false): void {
    if (this.disposed || this.s.expired || this.s.invalid) return;
    if (!retry) {
      this.retries = 0;
      if (this.retryTimer) clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
    if (this.detailRead) {
      this.detailReadAgain = true;
      return;
    }
    this.detailRead = this.deps
      .getDetail()
      .then((detail) => {
        if (this.disposed) return;
        if (detail.info) this.patch({ record: this.s.ended ? { ...detail.info, status: RecordStatus.RecordStatusFinish } : detail.info });
        this.setHistory(historyItems(detail.details));
      })
      .catch((error: unknown) => {
        if (!this.disposed) this.refused(error);
      })
      .finally(() => {
        this.detailRead = null;
        if (this.disposed) return;
        if (this.detailReadAgain) {
          this.detailReadAgain = false;
          this.readDetails(true);
        } else if (this.missingStoredAnswers() && this.retries < storedAnswerRetryMs.length && !this.retryTimer) {
          const wait = storedAnswerRetryMs[this.retries]!;
          this.retries += 1;
          this.retryTimer = setTimeout(() => {
            this.retryTimer = null;
            this.readDetails(true);
          }, wait);
        }
      });
  }

  /** The socket dropped: every live answer that had not ended may lose pieces from now on. */
  private markCutAnswers(): void {
    for (const { item } of this.live.items()) if (!item.answerComplete) this.cut.add(item.sessionId);
  }

  dispose(): void {
    this.disposed = true;
    this.closeClient(false);
    if (this.ackTimer) clearTimeout(this.ackTimer);
    if (this.coolTimer) clearTimeout(this.coolTimer);
    if (this.staleTimer) clearInterval(this.staleTimer);
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.batch.dispose();
    this.store.clearListeners();
  }

  private closeClient(permanent: boolean): void {
    const client = this.client;
    this.client = null;
    if (!client) return;
    if (permanent) client.permanentDisconnect();
    else client.disconnect();
  }

  private connect(): void {
    this.closeClient(false);
    this.patch({ connected: false, error: null });
    const create = this.deps.createClient ?? ((config: SyncClientConfig) => new SyncWebSocketClient(config));
    const client = create({
      recordId: this.deps.recordId,
      shortToken: this.deps.token,
      onConnect: () => this.ifCurrent(client, () => this.patch({ connected: true, error: null, disconnectedBox: false, reconnecting: false, attempt: 0 })),
      onDisconnect: () =>
        this.ifCurrent(client, () => {
          this.markCutAnswers();
          this.patch({ collected: [], connected: false });
          if (!this.s.ended && !this.s.expired && !this.s.invalid) {
            this.patch({ disconnectedBox: true });
            void this.probeExpiry();
          }
        }),
      onError: () =>
        this.ifCurrent(client, () => {
          this.markCutAnswers();
          this.patch({ collected: [], connected: false, disconnectedBox: true });
        }),
      onReconnect: () => this.ifCurrent(client, () => this.patch({ error: null })),
      onReconnecting: (attempt) => this.ifCurrent(client, () => this.patch({ reconnecting: true, attempt })),
      onConnectionRestored: () =>
        this.ifCurrent(client, () => {
          this.patch({ reconnecting: false, disconnectedBox: false, attempt: 0 });
          // The record's information, and the answers that ended while the socket was away.
          this.readDetails();
        }),
      onTerminalDisconnect: (reason) => this.ifCurrent(client, () => (reason === "record_ended" ? this.markSessionEnded() : undefined)),
      onMessage: (message) => this.ifCurrent(client, () => this.handleMessage(message)),
    });
    this.client = client;
    client.connect().catch(() => {
      if (this.client === client && !this.s.expired && !this.s.invalid) this.patch({ disconnectedBox: true });
    });
  }

  private ifCurrent(client: unknown, run: () => void): void {
    if (this.client === client && !this.disposed) run();
  }

  private async probeExpiry(): Promise<void> {
    if (this.probing || this.s.expired || this.s.invalid) return;
    this.probing = true;
    try {
      await this.deps.getDetail({ timeoutMs: expiryProbeTimeoutMs });
    } catch (error) {
      if (!this.disposed) this.refused(error);
    } finally {
      this.probing = false;
    }
  }

  handleMessage(message: SyncMessage): void {
    const s = this.s;
    const collection = parseImageCollection(message.image_collection);
    if (collection && !s.ended && !s.expired) this.patch({ collected: applyImageCollection(s.collected, collection) });
    const type = message.type;
    if (type === "translation" || type === "translation_settings") {
      this.deps.translationUpdate?.({ recordId: Number(this.deps.recordId), type, content: message.content });
      return;
    }
    if (type === "lifecycle") {
      if (parseRecordEnded(message.content)) this.markSessionEnded();
      return;
    }
    if (type === "interview_pending") {
      const nowMs = this.now();
      const pending = parseInterviewPending(message.content);
      const firstSeen = pending && pending.id !== this.s.firstSeen?.id ? { id: pending.id, time: Math.floor(nowMs / 1000) } : this.s.firstSeen;
      this.patch({ lastPendingAt: nowMs, pending, firstSeen });
      return;
    }
    if (type === "answer_now_ack") {
      const content = (message.content ?? {}) as { message_id?: unknown; status?: unknown };
      if (!this.s.answerNowInFlight || content.message_id !== this.s.answerNowInFlight) return;
      this.clearAck();
      if (content.status === "submitted") this.patch({ answerNowInFlight: null, pending: null });
      else {
        this.patch({ answerNowInFlight: null });
        this.deps.notify("error", t("interview.answerNowUnavailable"));
      }
      return;
    }
    if (type === "heartbeat") return;
    if (type === "command") {
      if (this.s.paused) return;
      const scroll = parseScrollCommand(message);
      if (scroll) this.deps.scroll?.(scroll);
      return;
    }
    if (type === "system" && isDeviceReplacedNotice(message)) {
      this.closeClient(true);
      this.patch({ replaced: true, collected: [], connected: false });
      return;
    }
    if (type === "system") {
      const error = parseSyncError(message.content);
      if (!error) return;
      if (error.code === outputLimitCode) {
        const target = thinkingOnlySessionId(this.live.allChunks(), message.session_id);
        if (!target || this.live.chunksOf(target).some((c) => c.outputLimit)) return;
        this.addChunk({ id: `output-limit-${target}`, type: "system", content: null, isEnd: true, fastResponse: false, time: this.chunkTime(message), sessionId: target, outputLimit: true });
        return;
      }
      const info = describeError({ code: error.code, message: error.message });
      const notice: SystemNotice =
        info && info.code === error.code ? { code: error.code, title: info.title, reason: info.reason, suggestion: info.suggestion } : { code: error.code, title: error.message };
      const old = this.s.notice;
      if (old && old.code === notice.code && old.title === notice.title && old.reason === notice.reason) return;
      this.patch({ notice });
      return;
    }
    if (typeof type !== "string") return;
    if (this.s.paused) return;
    const content =
      type === "tool_event" || type === "tool_result" ? (message.content !== null && typeof message.content === "object" ? message.content : null) : typeof message.content === "string" ? message.content : null;
    const chunk: LiveChunk = {
      id: `${type}-${this.now()}-${randomId()}`,
      type,
      content,
      isEnd: message.is_end === true,
      fastResponse: message.fast_response === true,
      time: this.chunkTime(message),
      sessionId: typeof message.session_id === "string" && message.session_id !== "" ? message.session_id : undefined,
    };
    this.addChunk(chunk);
  }

  private addChunk(chunk: LiveChunk): void {
    this.live.add(chunk);
    this.patch({ chunkCount: this.live.size });
    // A cut answer that ends now is in the record's details: read them for the whole of it.
    const sessionId = chunk.sessionId ?? "default";
    const ends = (chunk.type === "answer" && chunk.isEnd) || chunk.outputLimit === true;
    if (ends && this.cut.has(sessionId) && !this.stored.has(sessionId)) this.readDetails();
  }

  private chunkTime(message: SyncMessage): number {
    return typeof message.time === "number" && Number.isFinite(message.time) ? message.time : Math.floor(this.now() / 1000);
  }

  private dropStalePending(): void {
    const s = this.s;
    if (s.pending && this.now() - s.lastPendingAt > pendingStaleMs) this.patch({ pending: null });
  }

  /** Whether "Answer now" may be sent for the pending question. */
  canAnswerNow(): boolean {
    const s = this.s;
    return (
      !!s.pending &&
      s.pending.canAnswer &&
      s.connected &&
      !s.paused &&
      !s.ended &&
      !s.expired &&
      !s.replaced &&
      !s.answerNowInFlight &&
      this.now() - s.lastPendingAt <= pendingStaleMs
    );
  }

  async sendAnswerNow(): Promise<void> {
    if (!this.canAnswerNow()) return;
    const id = this.s.pending!.id;
    this.patch({ answerNowInFlight: id });
    this.ackTimer = setTimeout(() => {
      this.ackTimer = null;
      if (this.s.answerNowInFlight !== id) return;
      this.patch({ answerNowInFlight: null });
      this.deps.notify("error", t("interview.answerNowNoAck"));
    }, answerNowAckTimeoutMs);
    try {
      const reply = await this.deps.postCommand({ record_id: Number(this.deps.recordId), target: "host", command: "answer_now", action: "submit", payload: { message_id: id } });
      if (reply.code || reply.connected !== true) {
        this.clearAck();
        this.patch({ answerNowInFlight: null });
        this.deps.notify("error", t("interview.answerNowUnavailable"));
      }
    } catch (error) {
      this.clearAck();
      this.patch({ answerNowInFlight: null });
      if (isUnauthorized(error)) this.markLinkExpired();
      else this.deps.notify("error", t("interview.answerNowUnavailable"));
    }
  }

  private clearAck(): void {
    if (this.ackTimer) clearTimeout(this.ackTimer);
    this.ackTimer = null;
  }

  canRequestScreenshot(): boolean {
    const s = this.s;
    return s.connected && !s.replaced && !s.paused && !s.ended && !s.expired && !s.screenshotSending && !s.screenshotCooling;
  }

  async sendRemoteScreenshot(): Promise<void> {
    if (!this.canRequestScreenshot()) return;
    this.patch({ screenshotSending: true, screenshotCooling: true });
    this.coolTimer = setTimeout(() => {
      this.coolTimer = null;
      if (!this.disposed) this.patch({ screenshotCooling: false });
    }, screenshotCooldownMs);
    try {
      const reply = await this.deps.postCommand({ record_id: Number(this.deps.recordId), target: "host", command: "screenshot", action: "fullscreen" });
      if (reply.connected === true) this.deps.notify("success", t("interfaceText.screenshotSent"));
      else this.deps.notify("warning", t("interfaceText.desktopDisconnected"));
    } catch (error) {
      if (isUnauthorized(error)) this.markLinkExpired();
      else {
        const message = (error as { response?: { data?: { message?: unknown } } })?.response?.data?.message;
        if (message === "record is not in progress") this.deps.notify("error", t("interfaceText.screenshotActiveOnly"));
        else if (typeof message === "string" && message.trim() !== "") this.deps.notify("error", message);
        else this.deps.notify("error", t("interfaceText.screenshotFailed"));
      }
    } finally {
      if (!this.disposed) this.patch({ screenshotSending: false });
    }
  }

  setPaused(paused: boolean): void {
    this.patch({ paused });
  }

  dismissNotice(): void {
    this.patch({ notice: null });
  }

  markSessionEnded(): void {
    this.closeClient(true);
    const record = this.s.record ? { ...this.s.record, status: RecordStatus.RecordStatusFinish } : { status: RecordStatus.RecordStatusFinish };
    this.patch({ collected: [], ended: true, record, connected: false, reconnecting: false, disconnectedBox: false, screenshotSending: false, screenshotCooling: false });
    // The socket is gone for good: answers cut earlier can only come from the stored details now.
    if (this.missingStoredAnswers()) this.readDetails();
  }

  markLinkExpired(): void {
    if (this.s.invalid) return;
    this.closeClient(true);
    this.patch({ collected: [], expired: true, connected: false, reconnecting: false, disconnectedBox: false, error: null, screenshotSending: false, screenshotCooling: false });
  }

  /** The link does not open this record: the page says so and stops asking. */
  markLinkInvalid(): void {
    if (this.s.expired) return;
    this.closeClient(true);
    this.patch({ collected: [], invalid: true, connected: false, reconnecting: false, disconnectedBox: false, error: null, screenshotSending: false, screenshotCooling: false });
  }
}
