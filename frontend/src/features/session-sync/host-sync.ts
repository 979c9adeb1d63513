/**
 * HostSyncConnection: the live session page's side of session sync. While
 * the record runs it holds the host socket (`/copilot/sync_host`) with a
 * cached short token (refreshed after 110 minutes and at the first reconnect
 * attempt), publishes the pending question every second, answers "answer
 * now" commands, hands screenshot commands to the image flow, and stops when
 * the record ends or another device takes the session over.
 */
import { SyncWebSocketClient, type SyncClientConfig } from "@/services/sync/sync-client";
import { fetchShortToken } from "@/services/sync/sync-link";
import { SyncShortTokenCache } from "@/services/sync/short-token-cache";
import { parseRecordEnded, requireSyncShortToken, type SyncMessage } from "@/services/sync/sync-messages";

export const pendingPublishIntervalMs = 1000;

export interface PendingSnapshot {
  id: string;
  text: string;
  canAnswer: boolean;
}

export interface HostSyncDependencies {
  recordId: string;
  /** The pending question as the detector sees it. */
  pendingSnapshot(): PendingSnapshot;
  /** Runs the detector's answer-now for a card; false when refused. */
  answerNow(messageId: string): boolean;
  /** Whether that card's question already ended. */
  isQuestionEnded(messageId: string): boolean;
  /** A relayed message for the image flow (its screenshot commands). */
  onRemoteCommand(message: SyncMessage): void;
  /** The record ended on the service. */
  onRecordEnded(): void;
  fetchToken?: () => Promise<{ short_token?: unknown }>;
  createClient?: (config: SyncClientConfig) => Pick<SyncWebSocketClient, "connect" | "disconnect" | "permanentDisconnect" | "send" | "connected">;
  now?: () => number;
  log?: (message: string) => void;
}

export class HostSyncConnection {
  private client: ReturnType<NonNullable<HostSyncDependencies["createClient"]>> | null = null;
  private readonly token: SyncShortTokenCache;
  private publishTimer: ReturnType<typeof setInterval> | null = null;
  private readonly log: (message: string) => void;

  constructor(private readonly deps: HostSyncDependencies) {
    this.token = new SyncShortTokenCache(() => this.requestShortToken(), deps.now ?? Date.now);
    this.log = deps.log ?? ((message) => console.warn(message));
  }

  get connected(): boolean {
    return this.client?.connected === true;
  }

  /** Opens the host socket and starts publishing. */
  start(): void {
    if (this.client) return;
    const create = this.deps.createClient ?? ((config: SyncClientConfig) => new SyncWebSocketClient(config));
    const client = create({
      recordId: this.deps.recordId,
      endpoint: "host",
      getShortToken: () => this.token.get(),
      onReconnecting: (attempt) => {
        // A reconnect always takes a fresh token.
        if (attempt === 1) this.token.drop();
      },
      onMessage: (message) => {
        if (this.client === client) this.handleMessage(message);
      },
      onTerminalDisconnect: (reason) => {
        if (this.client !== client) return;
        if (reason === "record_ended") this.deps.onRecordEnded();
        this.stop();
      },
      onError: () => this.log("sync host connection failed"),
    });
    this.client = client;
    client.connect().catch(() => this.log("sync host connection could not open"));
    this.publishTimer = setInterval(() => this.publishPending(), pendingPublishIntervalMs);
  }

  stop(): void {
    if (this.publishTimer) clearInterval(this.publishTimer);
    this.publishTimer = null;
    const client = this.client;
    this.client = null;
    client?.permanentDisconnect();
  }

  /** A fresh short token from the service (the cache decides when one is needed). */
  private async requestShortToken(): Promise<string> {
    let result: Parameters<typeof requireSyncShortToken>[0];
    try {
      result = { ok: true, value: await (this.deps.fetchToken ?? fetchShortToken)() };
    } catch (error) {
      result = { ok: false, error };
    }
    return requireSyncShortToken(result);
  }

  publishPending(): void {
    const client = this.client;
    if (!client?.connected) return;
    const snapshot = this.deps.pendingSnapshot();
    client.send({ type: "interview_pending", content: { id: snapshot.id, text: snapshot.text, canAnswer: snapshot.canAnswer } });
  }

  handleMessage(message: SyncMessage): void {
    if (parseRecordEnded(message.content)) {
      this.deps.onRecordEnded();
      this.stop();
      return;
    }
    if (message.type === "command") {
      const content = message.content as { command?: unknown; action?: unknown; payload?: { message_id?: unknown } } | null;
      if (content && content.command === "answer_now") {
        const id = content.payload?.message_id;
        if (content.action !== "submit" || typeof id !== "string") return;
        const ended = this.deps.isQuestionEnded(id);
        const accepted = this.deps.answerNow(id) || ended;
        this.client?.send({ type: "answer_now_ack", content: { message_id: id, status: accepted ? "submitted" : "unavailable" } });
        return;
      }
      this.deps.onRemoteCommand(message);
    }
  }
}
