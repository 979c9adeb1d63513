/**
 * SyncViewerController: everything the sync viewer page knows and does,
 * without React. It loads the record's history with the link's short token,
 * follows the session over the viewer socket, keeps the pending question,
 * sends "answer now" and remote-screenshot commands, applies the host's
 * scroll commands and turns into the ended, expired or replaced state.
 */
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
import { buildItems, historyItems, withPending, type LiveChunk, type SessionItem } from "./viewer-items";

export const pendingStaleMs = 5000;
export const answerNowAckTimeoutMs = 8000;
export const screenshotCooldownMs = 2000;
export const expiryProbeTimeoutMs = 5000;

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
  loading: boolean;
  error: string | null;
  notice: SystemNotice | null;
  record: ViewerRecord | null;
  history: SessionItem[];
  chunks: LiveChunk[];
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
}

export interface ScrollCommand {
  direction: "up" | "down";
  unit: string;
  amount: number;
  target: string;
}

const t = (key: string, options?: Record<string, unknown>): string => i18n.t(key as never, options as never) as unknown as string;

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
  loading: true,
  error: null,
  notice: null,
  record: null,
  history: [],
  chunks: [],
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

  constructor(private readonly deps: ViewerDependencies) {
    this.now = deps.now ?? Date.now;
  }

  get state(): ViewerState {
    return this.store.getSnapshot();
  }

  private patch(change: Partial<ViewerState>): void {
    const next = { ...this.state, ...change };
    next.items = withPending(buildItems(next.history, next.chunks), next, !next.ended && !next.expired);
    this.store.set(next);
  }

  /** Loads the record, then follows the session unless it already ended. */
  async start(): Promise<void> {
    this.staleTimer = setInterval(() => this.dropStalePending(), 1000);
    try {
      const detail = await this.deps.getDetail();
      if (this.disposed) return;
      const record = detail.info ?? null;
      this.patch({
        record,
        history: historyItems(detail.details),
        ended: record?.status === RecordStatus.RecordStatusFinish,
      });
    } catch (error) {
      if (this.disposed) return;
      if (isUnauthorized(error)) this.markLinkExpired();
      else this.patch({ error: t("interfaceText.sessionLoadFailed") });
    }
    this.patch({ loading: false });
    if (!this.state.replaced && !this.state.ended && !this.state.expired) this.connect();
  }

  dispose(): void {
    this.disposed = true;
    this.closeClient(false);
    if (this.ackTimer) clearTimeout(this.ackTimer);
    if (this.coolTimer) clearTimeout(this.coolTimer);
    if (this.staleTimer) clearInterval(this.staleTimer);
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
          this.patch({ collected: [], connected: false });
          if (!this.state.ended && !this.state.expired) {
            this.patch({ disconnectedBox: true });
            void this.probeExpiry();
          }
        }),
      onError: () => this.ifCurrent(client, () => this.patch({ collected: [], connected: false, disconnectedBox: true })),
      onReconnect: () => this.ifCurrent(client, () => this.patch({ error: null })),
      onReconnecting: (attempt) => this.ifCurrent(client, () => this.patch({ reconnecting: true, attempt })),
      onConnectionRestored: () =>
        this.ifCurrent(client, () => {
          this.patch({ reconnecting: false, disconnectedBox: false, attempt: 0 });
          this.deps
            .getDetail()
            .then((detail) => {
              if (!this.disposed && detail.info) this.patch({ record: detail.info });
            })
            .catch(() => undefined);
        }),
      onTerminalDisconnect: (reason) => this.ifCurrent(client, () => (reason === "record_ended" ? this.markSessionEnded() : undefined)),
      onMessage: (message) => this.ifCurrent(client, () => this.handleMessage(message)),
    });
    this.client = client;
    client.connect().catch(() => {
      if (this.client === client && !this.state.expired) this.patch({ disconnectedBox: true });
    });
  }

  private ifCurrent(client: unknown, run: () => void): void {
    if (this.client === client && !this.disposed) run();
  }

  private async probeExpiry(): Promise<void> {
    if (this.probing || this.state.expired) return;
    this.probing = true;
    try {
      await this.deps.getDetail({ timeoutMs: expiryProbeTimeoutMs });
    } catch (error) {
      if (isUnauthorized(error) && !this.disposed) this.markLinkExpired();
    } finally {
      this.probing = false;
    }
  }

  handleMessage(message: SyncMessage): void {
    const s = this.state;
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
      const firstSeen = pending && pending.id !== this.state.firstSeen?.id ? { id: pending.id, time: Math.floor(nowMs / 1000) } : this.state.firstSeen;
      this.patch({ lastPendingAt: nowMs, pending, firstSeen });
      return;
    }
    if (type === "answer_now_ack") {
      const content = (message.content ?? {}) as { message_id?: unknown; status?: unknown };
      if (!this.state.answerNowInFlight || content.message_id !== this.state.answerNowInFlight) return;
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
      if (this.state.paused) return;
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
        const target = thinkingOnlySessionId(this.state.chunks, message.session_id);
        if (!target || this.state.chunks.some((c) => c.sessionId === target && c.outputLimit)) return;
        this.patch({
          chunks: [
            ...this.state.chunks,
            { id: `output-limit-${target}`, type: "system", content: null, isEnd: true, fastResponse: false, time: this.chunkTime(message), sessionId: target, outputLimit: true },
          ],
        });
        return;
      }
      const info = describeError({ code: error.code, message: error.message });
      const notice: SystemNotice =
        info && info.code === error.code ? { code: error.code, title: info.title, reason: info.reason, suggestion: info.suggestion } : { code: error.code, title: error.message };
      const old = this.state.notice;
      if (old && old.code === notice.code && old.title === notice.title && old.reason === notice.reason) return;
      this.patch({ notice });
      return;
    }
    if (typeof type !== "string") return;
    if (this.state.paused) return;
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
    this.patch({ chunks: [...this.state.chunks, chunk] });
  }

  private chunkTime(message: SyncMessage): number {
    return typeof message.time === "number" && Number.isFinite(message.time) ? message.time : Math.floor(this.now() / 1000);
  }

  private dropStalePending(): void {
    const s = this.state;
    if (s.pending && this.now() - s.lastPendingAt > pendingStaleMs) this.patch({ pending: null });
  }

  /** Whether "Answer now" may be sent for the pending question. */
  canAnswerNow(): boolean {
    const s = this.state;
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
    const id = this.state.pending!.id;
    this.patch({ answerNowInFlight: id });
    this.ackTimer = setTimeout(() => {
      this.ackTimer = null;
      if (this.state.answerNowInFlight !== id) return;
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
    const s = this.state;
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
    const record = this.state.record ? { ...this.state.record, status: RecordStatus.RecordStatusFinish } : { status: RecordStatus.RecordStatusFinish };
    this.patch({ collected: [], ended: true, record, connected: false, reconnecting: false, disconnectedBox: false, screenshotSending: false, screenshotCooling: false });
  }

  markLinkExpired(): void {
    this.closeClient(true);
    this.patch({ collected: [], expired: true, connected: false, reconnecting: false, disconnectedBox: false, error: null, screenshotSending: false, screenshotCooling: false });
  }
}
