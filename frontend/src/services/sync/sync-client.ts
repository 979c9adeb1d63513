/**
 * SyncWebSocketClient: the session-sync socket of the desktop host
 * (`/copilot/sync_host`) and of every viewer (`/copilot/sync`). It opens
 * with a short token, proves the connection alive (heartbeats and pongs,
 * a ping every 30 s, a reconnect after 45 s of silence), reconnects without
 * limit at growing delays, and stops for good when the record ends (close
 * code 4001) or another device took the session over.
 *
 * The socket's address carries the short token, so neither the address nor
 * socket events (whose target holds it) are ever logged.
 *
 * A closed client is not reused: `connect()` after `disconnect()` rejects.
 */
import { uiKey } from "@/i18n";
import { ReconnectBackoff, type BackoffPolicy } from "@/lib/reconnect-backoff";
import { ClientError } from "@/services/error-messages";
import { getWebSocketUrl } from "./sync-link";
import { isDeviceReplacedNotice, recordEndedCloseCode, type SyncMessage } from "./sync-messages";

export const syncFailureTexts = {
  permanentlyClosed: "Connection was permanently closed",
  closed: "Connection closed",
  missingToken: "Missing sync token",
  tokenFailed: "Failed to get sync token",
  cancelled: "Connection cancelled",
  timedOut: "Connection timed out",
  socketError: "WebSocket connection error",
} as const;

export const syncConnectTimeoutMs = 10000;
export const syncHeartbeatCheckMs = 10000;
export const syncHeartbeatTimeoutMs = 45000;
export const syncPingIntervalMs = 30000;
export const syncBaseDelayMs = 1000;
export const syncMaxDelayMs = 30000;
/** Reconnection without limit: 1 s doubling, plus up to 1 s at random, at most 30 s. */
export const syncReconnectPolicy: BackoffPolicy = { baseDelayMs: syncBaseDelayMs, maxDelayMs: syncMaxDelayMs, jitterMs: 1000 };
export const syncNormalCloseReason = "正常关闭";

export type SyncTerminalReason = "record_ended" | "replaced";

export interface SyncClientConfig {
  recordId: string;
  /** A fixed token (the viewer's). */
  shortToken?: string;
  /** A source of fresh tokens (the host's); wins over `shortToken`. */
  getShortToken?: () => Promise<string>;
  endpoint?: "host";
  onConnect?: () => void;
  onDisconnect?: () => void;
  onMessage?: (message: SyncMessage) => void;
  onError?: (error: Error) => void;
  onReconnecting?: (attempt: number, delayMs: number) => void;
  onReconnect?: () => void;
  onConnectionRestored?: () => void;
  onTerminalDisconnect?: (reason: SyncTerminalReason) => void;
  /** Builds the socket (tests pass a fake); the browser's WebSocket by default. */
  createSocket?: (url: string) => WebSocket;
  /** The socket address; `getWebSocketUrl` by default. */
  buildUrl?: (recordId: string, token: string, endpoint?: "host") => string;
  /** 0 ≤ value < 1 for the reconnect jitter; Math.random by default. */
  random?: () => number;
}

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

export class SyncWebSocketClient {
  ws: WebSocket | null = null;
  readonly config: SyncClientConfig;
  private readonly backoff: ReconnectBackoff;
  heartbeatMonitorInterval: ReturnType<typeof setInterval> | null = null;
  clientHeartbeatInterval: ReturnType<typeof setInterval> | null = null;
  lastHeartbeat = 0;
  isManualClose = false;
  isConnected = false;
  permanentlyDisconnected = false;
  wasConnectedBefore = false;
  connectPromise: Promise<void> | null = null;
  private pageEventsRegistered = false;

  constructor(config: SyncClientConfig) {
    this.config = config;
    this.backoff = new ReconnectBackoff(syncReconnectPolicy, () => (this.config.random ?? Math.random)());
  }

  get connected(): boolean {
    return this.isConnected && this.ws?.readyState === SOCKET_OPEN;
  }

  get readyState(): number {
    return this.ws?.readyState ?? 3;
  }

  get currentReconnectAttempts(): number {
    return this.backoff.attempts;
  }

  private get closed(): boolean {
    return this.isManualClose || this.permanentlyDisconnected;
  }

  connect(): Promise<void> {
    if (this.permanentlyDisconnected) return Promise.reject(new Error(syncFailureTexts.permanentlyClosed));
    if (this.isManualClose) return Promise.reject(new Error(syncFailureTexts.closed));
    if (this.connected) {
      this.cancelReconnect();
      return Promise.resolve();
    }
    if (this.connectPromise) return this.connectPromise;
    this.cancelReconnect();
    const promise = this.open();
    this.connectPromise = promise;
    const clear = () => {
      if (this.connectPromise === promise) this.connectPromise = null;
    };
    promise.then(clear, clear);
    return promise;
  }

  send(message: SyncMessage): void {
    const socket = this.ws;
    if (!socket || socket.readyState !== SOCKET_OPEN) {
      console.warn("sync message dropped: the connection is not open", String(message.type ?? ""));
      return;
    }
    socket.send(JSON.stringify(message));
  }

  reconnect(): void {
    if (this.permanentlyDisconnected) return;
    this.cancelReconnect();
    if (this.connectPromise) return;
    this.dropSocket();
    this.config.onDisconnect?.();
    this.connect().catch(() => console.warn("sync reconnect failed"));
  }

  disconnect(): void {
    this.isManualClose = true;
    this.cancelReconnect();
    this.stopTimers();
    this.removePageEvents();
    const socket = this.ws;
    this.ws = null;
    this.isConnected = false;
    if (socket) {
      try {
        socket.close(1000, syncNormalCloseReason);
      } catch {
        // Already closed.
      }
    }
  }

  permanentDisconnect(): void {
    this.permanentlyDisconnected = true;
    this.disconnect();
  }

  // ---- opening

  private async open(): Promise<void> {
    let token: string | undefined;
    try {
      token = this.config.getShortToken ? await this.config.getShortToken() : this.config.shortToken;
    } catch (error) {
      const failure = error instanceof Error ? error : new ClientError(syncFailureTexts.tokenFailed, uiKey("error.client.syncTokenFailed"));
      this.config.onError?.(failure);
      if (!this.closed) this.scheduleReconnect();
      throw failure;
    }
    if (this.closed) throw new Error(syncFailureTexts.closed);
    if (!token) throw new Error(syncFailureTexts.missingToken);
    this.cancelReconnect();

    const url = (this.config.buildUrl ?? getWebSocketUrl)(this.config.recordId, token, this.config.endpoint);
    const socket = (this.config.createSocket ?? ((address) => new WebSocket(address)))(url);
    this.ws = socket;

    return new Promise<void>((resolve, reject) => {
      let settled = false;
      const settle = (error?: Error) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        if (error) reject(error);
        else resolve();
      };
      const current = () => this.ws === socket;
      const timer = setTimeout(() => {
        if (!current()) return settle(new Error(syncFailureTexts.cancelled));
        if (socket.readyState === SOCKET_CONNECTING) {
          socket.close();
          settle(new ClientError(syncFailureTexts.timedOut, uiKey("error.client.connectionTimeout")));
        }
      }, syncConnectTimeoutMs);

      socket.onopen = () => {
        if (!current()) return settle(new Error(syncFailureTexts.cancelled));
        this.cancelReconnect();
        this.isConnected = true;
        if (this.wasConnectedBefore) this.config.onConnectionRestored?.();
        this.wasConnectedBefore = true;
        this.backoff.reset();
        this.startTimers();
        this.addPageEvents();
        this.config.onConnect?.();
        settle();
      };
      socket.onmessage = (event) => {
        if (!current()) return;
        this.handleMessage(event.data);
      };
      socket.onerror = () => {
        if (!current()) return settle(new Error(syncFailureTexts.cancelled));
        this.isConnected = false;
        const error = new Error(syncFailureTexts.socketError);
        this.config.onError?.(error);
        settle(error);
      };
      socket.onclose = (event) => {
        if (!current()) return settle(new Error(syncFailureTexts.cancelled));
        this.ws = null;
        this.isConnected = false;
        this.stopTimers();
        if (event.code === recordEndedCloseCode) {
          this.permanentlyDisconnected = true;
          this.cancelReconnect();
          this.removePageEvents();
          this.config.onTerminalDisconnect?.("record_ended");
        }
        this.config.onDisconnect?.();
        settle(new Error(syncFailureTexts.closed));
        if (!this.closed) this.scheduleReconnect();
      };
    });
  }

  private handleMessage(data: unknown): void {
    if (typeof data !== "string") return;
    let message: SyncMessage;
    try {
      const parsed = JSON.parse(data) as unknown;
      if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error("not an object");
      message = parsed as SyncMessage;
    } catch {
      console.warn("an unreadable sync frame was dropped");
      return;
    }
    if (message.type === "heartbeat") {
      this.lastHeartbeat = Date.now();
      if (message.image_collection !== undefined) this.config.onMessage?.(message);
      return;
    }
    if (message.type === "system" && message.content === "pong") {
      this.lastHeartbeat = Date.now();
      return;
    }
    if (isDeviceReplacedNotice(message)) {
      // Another device took the session: stop for good before the service closes this socket,
      // so this page never reconnects and takes it back.
      this.permanentDisconnect();
      this.config.onMessage?.(message);
      this.config.onTerminalDisconnect?.("replaced");
      return;
    }
    this.config.onMessage?.(message);
  }

  // ---- timers

  private startTimers(): void {
    this.stopTimers();
    this.lastHeartbeat = Date.now();
    this.heartbeatMonitorInterval = setInterval(() => {
      if (Date.now() - this.lastHeartbeat > syncHeartbeatTimeoutMs) this.reconnect();
    }, syncHeartbeatCheckMs);
    this.clientHeartbeatInterval = setInterval(() => {
      if (this.ws?.readyState === SOCKET_OPEN) this.send({ type: "ping", time: Date.now() });
    }, syncPingIntervalMs);
  }

  private stopTimers(): void {
    if (this.heartbeatMonitorInterval) clearInterval(this.heartbeatMonitorInterval);
    if (this.clientHeartbeatInterval) clearInterval(this.clientHeartbeatInterval);
    this.heartbeatMonitorInterval = null;
    this.clientHeartbeatInterval = null;
  }

  private cancelReconnect(): void {
    this.backoff.cancel();
  }

  private scheduleReconnect(): void {
    if (this.closed) return;
    const scheduled = this.backoff.schedule(() => {
      if (this.closed) return;
      this.config.onReconnect?.();
      this.connect().catch(() => console.warn("sync connection attempt failed"));
    });
    if (scheduled) this.config.onReconnecting?.(scheduled.attempt, scheduled.delayMs);
  }

  private dropSocket(): void {
    const socket = this.ws;
    this.ws = null;
    this.isConnected = false;
    this.stopTimers();
    if (socket) {
      try {
        socket.close();
      } catch {
        // Already closed.
      }
    }
  }

  // ---- page events

  private readonly handleVisibilityChange = () => {
    if (globalThis.document?.visibilityState === "visible") this.wake();
  };
  private readonly handleOnline = () => this.wake();
  private readonly handleOffline = () => console.info("the network went offline; sync waits for it");

  private wake(): void {
    if (this.connected || this.closed) return;
    this.backoff.reset();
    this.cancelReconnect();
    this.reconnect();
  }

  private addPageEvents(): void {
    if (this.pageEventsRegistered || typeof window === "undefined") return;
    this.pageEventsRegistered = true;
    document.addEventListener("visibilitychange", this.handleVisibilityChange);
    window.addEventListener("online", this.handleOnline);
    window.addEventListener("offline", this.handleOffline);
  }

  private removePageEvents(): void {
    if (!this.pageEventsRegistered) return;
    this.pageEventsRegistered = false;
    document.removeEventListener("visibilitychange", this.handleVisibilityChange);
    window.removeEventListener("online", this.handleOnline);
    window.removeEventListener("offline", this.handleOffline);
  }
}
