/**
 * MockInterviewController: the machinery of one visit to the live mock
 * interview page, free of React. It ties together the recogniser
 * (`MockAsrClient`), the microphone (`MicrophoneRecorder`), speech synthesis
 * (`TtsWebSocketClient` with `StreamingAudioPlayer`), the session and its
 * turns on the service, the running session kept in local storage, and the
 * reconnection of the two speech connections.
 *
 * Reconnection is per connection: only the one that failed reconnects, with
 * exponential back-off (1 s doubling to 30 s, at most 5 attempts; one
 * `ReconnectBackoff` each). The recogniser's attempts count again from 0
 * once a task has started on it (an opened socket proves nothing: one that
 * opens and fails at once still backs off); synthesis counts again from 0
 * after a synthesis succeeded. A recogniser that closes after its task
 * finished (a direct provider session ends so) has not failed: it
 * reconnects at once, without counting.
 *
 * The stored session belongs to the signed-in user (its id is stored with
 * it); a turn in flight is aborted when the session is reset or the page is
 * left.
 */
import { ReconnectBackoff, type BackoffPolicy } from "@/lib/reconnect-backoff";
import { SnapshotStore } from "@/lib/snapshot-store";
import { errorCodeOf, serverErrorMessage } from "@/services/error-messages";
import { clearActiveMockSessionIf, readActiveMockSession, readStoredMockSession, writeActiveMockSession } from "@/services/mock-interview/active-session";
import {
  isInterviewEndedError,
  isValidMockSession,
  mockInProgressCode,
  type MockInterviewMessage,
  type MockInterviewSession,
} from "@/services/mock-interview/mock-interview-service";
import type { MockInterviewDetail, MockRecordPage } from "@/services/api-endpoint-hooks/mock-interview";
import { defaultRecognitionLanguageCode, type MockAsrCloseInfo, type MockAsrError, type MockAsrEvents, type MockAsrResult } from "@/services/mock-interview/mock-asr-client";
import { isTtsInterrupted } from "@/services/tts/tts-errors";
import type { StreamingAudioPlayer } from "@/services/tts/streaming-audio-player";
import type { TtsEvents } from "@/services/tts/tts-client";
import { chooseActiveRecord, restoredConversation } from "./session-restore";

export type ConnectionStatus = "disconnected" | "connecting" | "connected" | "error";
export type SpeechConnection = "asr" | "tts";

export interface MockInterviewState {
  session: MockInterviewSession | null;
  messages: MockInterviewMessage[];
  isRecording: boolean;
  isPlaying: boolean;
  isLoading: boolean;
  connectionStatus: Record<SpeechConnection, ConnectionStatus>;
  error: string | null;
  /** 0 to 1. */
  audioLevel: number;
  /** The text being recognised. */
  currentRecognition: string;
  /** A final text waiting to be sent. */
  pendingTranscript: string;
  hasRestoredSession: boolean;
}

export const mockReconnectBaseDelayMs = 1000;
export const mockReconnectMaxDelayMs = 30000;
export const mockMaxReconnectAttempts = 5;
/**
 * Each speech connection's reconnection: 1 s doubling to 30 s, five attempts.
 * An attempt counts once it runs: one cancelled because the connections were
 * asked for anew never happened.
 */
export const mockReconnectPolicy: BackoffPolicy = {
  baseDelayMs: mockReconnectBaseDelayMs,
  maxDelayMs: mockReconnectMaxDelayMs,
  maxAttempts: mockMaxReconnectAttempts,
  countWhenRun: true,
};
/** A final recognition is sent as a turn this long after it arrived. */
export const finalTranscriptDelayMs = 1000;
/** The microphone starts this long after "task-started". */
export const microphoneStartDelayMs = 100;
/** A block's mean absolute sample value that fills the level bar. */
export const fullLevelMeanSample = 12800;

export const mockInterviewTexts = {
  retrying: (attempt: number) => `Voice connection failed. Retrying (${attempt}/${mockMaxReconnectAttempts})`,
  reconnectManually: "Voice connection failed. Please reconnect manually.",
  createFailed: "Failed to create session",
  invalidSessionId: (id: unknown) => `创建模拟面试会话失败: 无效的 sessionId (${String(id)})`,
  asrNotInitialized: "ASR is not initialized",
  sessionEnded: "当前模拟面试已结束，正在为你重新创建会话。",
  sessionInvalid: "当前模拟面试会话已失效，正在为你重新开始。",
} as const;

/** The recognition service's code for a mock interview that has ended. */
export const asrSessionEndedCode = "ASRSessionEnded";

/** The level of a block of s16le PCM: the mean absolute sample over `fullLevelMeanSample`, at most 1. */
export function blockLevel(block: ArrayBuffer): number {
  const samples = Math.floor(block.byteLength / 2);
  if (samples === 0) return 0;
  const view = new DataView(block, 0, samples * 2);
  let sum = 0;
  for (let i = 0; i < samples; i++) sum += Math.abs(view.getInt16(i * 2, true));
  return Math.min(1, sum / samples / fullLevelMeanSample);
}

// ---- what the controller drives (the real clients in the page, fakes in tests)

export interface AsrLike {
  on<K extends keyof MockAsrEvents>(name: K, handler: MockAsrEvents[K]): void;
  connect(): Promise<void>;
  sendRunTaskCommand(): void;
  sendAudio(buffer: ArrayBuffer): void;
  finishTask(): void;
  disconnect(): void;
  readonly isConnected: boolean;
  readonly isTaskStarted: boolean;
}

export interface TtsLike {
  on<K extends keyof TtsEvents>(name: K, handler: TtsEvents[K]): void;
  connect(): Promise<void>;
  synthesize(text: string): Promise<Uint8Array>;
  setAudioPlayer(player: StreamingAudioPlayer | null): void;
  interruptCurrentTask(): void;
  disconnect(options?: { stopAudio?: boolean }): void;
  readonly isConnected: boolean;
}

export type PlayerLike = Pick<StreamingAudioPlayer, "playCompleteAudio" | "waitForPlaybackToEnd" | "stopAudio">;

export interface RecorderLike {
  startRecording(onData: (block: ArrayBuffer) => void): Promise<void>;
  stopRecording(): void;
  isRecordingActive(): boolean;
}

export interface MockInterviewDependencies {
  createAsr(options: { speechScene: string; position: string; languageCode: string }): AsrLike;
  createTts(): TtsLike;
  createPlayer(): PlayerLike;
  createRecorder(): RecorderLike;
  createSession(position: string): Promise<MockInterviewSession>;
  sendMessage(sessionId: number, message: string, duration: number, onChunk: (content: string) => void, signal: AbortSignal): Promise<string>;
  fetchRecords(query: { page: number; size: number }): Promise<MockRecordPage>;
  fetchDetail(recordId: number): Promise<MockInterviewDetail>;
  storage: Storage | null;
  isMobile(): boolean;
  now(): number;
}

export interface MockInterviewOptions {
  position: string;
  /** The signed-in user, whose stored session may be restored. */
  userId: number;
  autoConnect?: boolean;
  allowSessionRestore?: boolean;
  expectedSessionId?: number | null;
  onError?: (error: Error) => void;
  onSessionCreated?: (session: MockInterviewSession) => void;
  onMessageReceived?: (message: MockInterviewMessage) => void;
}

const initialState: MockInterviewState = {
  session: null,
  messages: [],
  isRecording: false,
  isPlaying: false,
  isLoading: false,
  connectionStatus: { asr: "disconnected", tts: "disconnected" },
  error: null,
  audioLevel: 0,
  currentRecognition: "",
  pendingTranscript: "",
  hasRestoredSession: false,
};

const asError = (error: unknown): Error => (error instanceof Error ? error : new Error(String(error)));

function abortError(): Error {
  const error = new Error("The turn was aborted");
  error.name = "AbortError";
  return error;
}

const isAbort = (error: unknown) => error instanceof Error && error.name === "AbortError";

export class MockInterviewController {
  readonly store = new SnapshotStore<MockInterviewState>(initialState);

  private asr: AsrLike | null = null;
  private tts: TtsLike | null = null;
  private player: PlayerLike | null = null;
  private recorder: RecorderLike | null = null;
  private connecting: Promise<void> | null = null;
  private readonly connectingClient: Record<SpeechConnection, boolean> = { asr: false, tts: false };
  private readonly backoff: Record<SpeechConnection, ReconnectBackoff> = {
    asr: new ReconnectBackoff(mockReconnectPolicy),
    tts: new ReconnectBackoff(mockReconnectPolicy),
  };
  private allowReconnect: boolean;
  private autoConnect: boolean;
  private creationFailed = false;
  private started = false;
  private disposed = false;
  private recordingStartedAt: number | null = null;
  private micTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly finalTimers = new Set<ReturnType<typeof setTimeout>>();
  private turnAbort = new AbortController();
  private turnChain: Promise<void> = Promise.resolve();
  private playId = 0;

  constructor(
    private readonly options: MockInterviewOptions,
    private readonly deps: MockInterviewDependencies,
  ) {
    this.autoConnect = options.autoConnect ?? true;
    this.allowReconnect = this.autoConnect;
  }

  getSnapshot(): MockInterviewState {
    return this.store.getSnapshot();
  }

  // ---- lifecycle

  /** Restores a stored session, then connects when connecting automatically. Runs once. */
  start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    this.restoreFromStorage();
    if (this.autoConnect) void this.initializeConnections();
  }

  /** Turns automatic connection on (the page's microphone check passed) or off. */
  setAutoConnect(on: boolean): void {
    if (this.autoConnect === on) return;
    this.autoConnect = on;
    if (on) this.allowReconnect = true;
    if (on && this.started && !this.disposed) void this.initializeConnections();
  }

  /** Leaving the page: the session stays stored, reconnection stops, the turn in flight is aborted. */
  dispose(): void {
    if (this.disposed) return;
    this.disconnect({ preserveSession: true, allowReconnect: false });
    this.disposed = true;
    this.store.clearListeners();
  }

  // ---- state

  private setState(change: Partial<MockInterviewState> | ((state: MockInterviewState) => Partial<MockInterviewState>)): void {
    if (this.disposed) return;
    const previous = this.store.getSnapshot();
    const patch = typeof change === "function" ? change(previous) : change;
    const next = { ...previous, ...patch };
    this.store.set(next);
    if (next.session !== previous.session || next.messages !== previous.messages) this.persist(previous, next);
    this.maybeCreateSession();
  }

  private setStatus(kind: SpeechConnection, status: ConnectionStatus): void {
    this.setState((s) => (s.connectionStatus[kind] === status ? {} : { connectionStatus: { ...s.connectionStatus, [kind]: status } }));
  }

  private persist(previous: MockInterviewState, next: MockInterviewState): void {
    if (next.session) {
      writeActiveMockSession(this.options.userId, this.options.position, next.session, next.messages, this.deps.storage);
    } else if (previous.session) {
      clearActiveMockSessionIf(previous.session.sessionId, this.deps.storage);
    }
  }

  private addMessage(role: MockInterviewMessage["role"], content: string, extra: Partial<MockInterviewMessage> = {}): MockInterviewMessage {
    const now = this.deps.now();
    const message: MockInterviewMessage = { id: `${role}-${now}-${Math.random()}`, role, content, timestamp: new Date(now), ...extra };
    this.setState((s) => ({ messages: [...s.messages, message] }));
    return message;
  }

  private reportError(error: unknown): void {
    if (this.disposed) return;
    this.options.onError?.(asError(error));
  }

  // ---- connections

  initializeConnections(): Promise<void> {
    if (this.disposed) return Promise.resolve();
    if (this.asr?.isConnected && this.tts?.isConnected) return Promise.resolve();
    if (this.connecting) return this.connecting;
    this.cancelReconnect("asr");
    this.cancelReconnect("tts");
    this.setState({ error: null });
    this.player ??= this.deps.createPlayer();
    this.recorder ??= this.deps.createRecorder();
    const wanted: SpeechConnection[] = [];
    if (!this.asr?.isConnected) wanted.push("asr");
    if (!this.tts?.isConnected) wanted.push("tts");
    const promise = Promise.all(wanted.map((kind) => this.connectClient(kind))).then(() => undefined);
    this.connecting = promise;
    const clear = () => {
      if (this.connecting === promise) this.connecting = null;
    };
    promise.then(clear, clear);
    return promise;
  }

  /** Replaces one client with a new one and connects it; a failure schedules its reconnect or reports it. Never rejects. */
  private async connectClient(kind: SpeechConnection): Promise<void> {
    if (this.disposed) return;
    this.dropClient(kind);
    this.setStatus(kind, "connecting");
    this.connectingClient[kind] = true;
    try {
      if (kind === "asr") {
        const asr = this.deps.createAsr({ speechScene: "mock", position: this.options.position, languageCode: defaultRecognitionLanguageCode });
        this.asr = asr;
        this.wireAsr(asr);
        await asr.connect();
      } else {
        const tts = this.deps.createTts();
        this.tts = tts;
        this.wireTts(tts);
        await tts.connect();
      }
    } catch (error) {
      if (this.disposed) return;
      this.connectingClient[kind] = false;
      this.failed(kind, error, "error");
      return;
    }
    this.connectingClient[kind] = false;
  }

  private dropClient(kind: SpeechConnection): void {
    if (kind === "asr") {
      const asr = this.asr;
      this.asr = null;
      asr?.disconnect();
    } else {
      const tts = this.tts;
      this.tts = null;
      tts?.disconnect({ stopAudio: false });
    }
  }

  /** A connection failed (or closed): reconnect it when allowed, else show and report it. */
  private failed(kind: SpeechConnection, error: unknown, status: "error" | "disconnected"): void {
    if (this.disposed) return;
    if (this.allowReconnect) {
      this.scheduleReconnect(kind);
      return;
    }
    // The close that follows a failure keeps the failure shown.
    if (status === "disconnected" && this.getSnapshot().connectionStatus[kind] === "error") return;
    this.setStatus(kind, status);
    if (status === "error") this.reportError(error);
  }

  private scheduleReconnect(kind: SpeechConnection): void {
    const backoff = this.backoff[kind];
    if (!this.allowReconnect || backoff.pending || this.disposed) return;
    if (backoff.exhausted) {
      this.allowReconnect = false;
      this.stopMicrophone();
      this.setState((s) => ({
        connectionStatus: { ...s.connectionStatus, [kind]: "error" },
        isRecording: false,
        audioLevel: 0,
        error: mockInterviewTexts.reconnectManually,
      }));
      this.reportError(new Error(mockInterviewTexts.reconnectManually));
      return;
    }
    const attempt = backoff.nextAttempt;
    this.setState((s) => ({ connectionStatus: { ...s.connectionStatus, [kind]: "connecting" }, error: mockInterviewTexts.retrying(attempt) }));
    backoff.schedule(() => void this.connectClient(kind));
  }

  private cancelReconnect(kind: SpeechConnection): void {
    this.backoff[kind].cancel();
  }

  private wireAsr(asr: AsrLike): void {
    const current = () => this.asr === asr && !this.disposed;
    asr.on("onOpen", () => {
      if (!current()) return;
      this.setState((s) => ({ connectionStatus: { ...s.connectionStatus, asr: "connected" }, error: null }));
      // A recogniser that came back while the user records starts its task again.
      if (this.getSnapshot().isRecording && !asr.isTaskStarted) asr.sendRunTaskCommand();
    });
    asr.on("onTaskStarted", () => {
      if (!current()) return;
      this.backoff.asr.reset();
      this.setStatus("asr", "connected");
      if (!this.getSnapshot().isRecording) return;
      if (this.micTimer !== null) clearTimeout(this.micTimer);
      this.micTimer = setTimeout(() => {
        this.micTimer = null;
        if (current() && this.getSnapshot().isRecording) void this.startMicrophone();
      }, microphoneStartDelayMs);
    });
    asr.on("onResult", (result) => {
      if (current()) this.handleResult(result);
    });
    asr.on("onError", (error) => {
      if (!current()) return;
      if ((error as MockAsrError).code === asrSessionEndedCode) {
        this.stopMicrophone();
        this.resetSession(mockInterviewTexts.sessionEnded);
      }
      // A failure while connecting is handled where the connection was asked for.
      if (this.connectingClient.asr) return;
      this.failed("asr", error, "error");
    });
    asr.on("onClose", (info: MockAsrCloseInfo) => {
      if (!current() || this.connectingClient.asr) return;
      if (info.afterTaskFinished && this.allowReconnect) {
        // The normal end of a task: a new connection for the next answer, no failure.
        void this.connectClient("asr");
        return;
      }
      if (info.afterTaskFinished) {
        this.setStatus("asr", "disconnected");
        return;
      }
      this.failed("asr", new Error("The recognition connection closed"), "disconnected");
    });
  }

  private wireTts(tts: TtsLike): void {
    const current = () => this.tts === tts && !this.disposed;
    tts.on("onOpen", () => {
      if (current()) this.setStatus("tts", "connected");
    });
    tts.on("onError", (error) => {
      if (!current() || this.connectingClient.tts) return;
      this.failed("tts", error, "error");
    });
    tts.on("onClose", () => {
      if (!current() || this.connectingClient.tts) return;
      this.failed("tts", new Error("The speech connection closed"), "disconnected");
    });
  }

  disconnect(options: { preserveSession?: boolean; allowReconnect?: boolean } = {}): void {
    const preserveSession = options.preserveSession ?? true;
    this.allowReconnect = options.allowReconnect ?? false;
    this.cancelReconnect("asr");
    this.cancelReconnect("tts");
    this.connecting = null;
    this.abortTurns();
    this.dropClient("asr");
    this.dropClient("tts");
    this.stopMicrophone();
    this.player?.stopAudio();
    this.playId += 1;
    this.setState({ connectionStatus: { asr: "disconnected", tts: "disconnected" }, isRecording: false, isPlaying: false, audioLevel: 0 });
    if (!preserveSession) {
      this.setState({ session: null, messages: [], currentRecognition: "", pendingTranscript: "", hasRestoredSession: false });
    }
  }

  reconnect(): Promise<void> {
    this.allowReconnect = true;
    this.backoff.asr.reset();
    this.backoff.tts.reset();
    this.disconnect({ preserveSession: true, allowReconnect: true });
    return this.initializeConnections();
  }

  // ---- sessions

  private restoreFromStorage(): void {
    const { allowSessionRestore = false, expectedSessionId = null, position, userId } = this.options;
    if (!allowSessionRestore && expectedSessionId !== null) return;
    const stored = readStoredMockSession(userId, this.deps.storage);
    if (typeof stored === "string") return;
    if (stored.position !== position) return;
    if (expectedSessionId !== null && stored.session.sessionId !== expectedSessionId) return;
    this.setState({ session: stored.session, messages: stored.messages, hasRestoredSession: true });
  }

  private maybeCreateSession(): void {
    const s = this.store.getSnapshot();
    if (this.disposed || s.session || s.isLoading || this.creationFailed) return;
    if (s.connectionStatus.asr !== "connected" || s.connectionStatus.tts !== "connected") return;
    void this.createSession();
  }

  async createSession(): Promise<void> {
    if (this.disposed || this.getSnapshot().isLoading) return;
    this.setState({ isLoading: true });
    try {
      const session = await this.deps.createSession(this.options.position);
      if (!isValidMockSession(session)) throw new Error(mockInterviewTexts.invalidSessionId((session as { sessionId?: unknown }).sessionId));
      if (this.disposed) return;
      this.setState({ session, hasRestoredSession: false, isLoading: false });
      this.options.onSessionCreated?.(session);
      if (session.welcomeMessage.trim() !== "") {
        this.addMessage("assistant", session.welcomeMessage);
        void this.playTTS(session.welcomeMessage);
      }
    } catch (error) {
      if (this.disposed) return;
      if (errorCodeOf(error) === mockInProgressCode && (await this.restoreFromService())) {
        this.setState({ isLoading: false });
        return;
      }
      this.creationFailed = true;
      const message = serverErrorMessage(error) ?? (error instanceof Error ? error.message : "");
      this.setState({ isLoading: false, error: message || mockInterviewTexts.createFailed });
      this.reportError(error instanceof Error ? error : new Error(message || mockInterviewTexts.createFailed));
    } finally {
      if (!this.disposed && this.getSnapshot().isLoading) this.setState({ isLoading: false });
    }
  }

  /** Takes over the user's active record on the service; false when there is none or it cannot be read. */
  private async restoreFromService(): Promise<boolean> {
    try {
      const { records } = await this.deps.fetchRecords({ page: 1, size: 100 });
      const chosen = chooseActiveRecord(records, {
        expectedId: this.options.expectedSessionId ?? null,
        storedId: readActiveMockSession(this.options.userId, this.deps.storage)?.sessionId ?? null,
        position: this.options.position,
      });
      if (!chosen) return false;
      const detail = await this.deps.fetchDetail(chosen.id);
      const { session, messages } = restoredConversation(chosen, detail, this.options.position);
      if (!isValidMockSession(session) || this.disposed) return false;
      this.creationFailed = false;
      this.setState({ session, messages, hasRestoredSession: true, error: null });
      this.options.onSessionCreated?.(session);
      return true;
    } catch {
      return false;
    }
  }

  /** Forgets the session (a new one is then created, as the connections stay up). */
  private resetSession(text: string): void {
    this.abortTurns();
    this.stopMicrophone();
    this.creationFailed = false;
    this.recordingStartedAt = null;
    this.setState({
      session: null,
      messages: [],
      hasRestoredSession: false,
      currentRecognition: "",
      pendingTranscript: "",
      isRecording: false,
      audioLevel: 0,
      isLoading: false,
      error: text,
    });
  }

  // ---- turns

  private handleResult(result: MockAsrResult): void {
    const text = result.text;
    if (text.trim() === "") return;
    if (!result.is_final) {
      this.setState({ currentRecognition: text });
      return;
    }
    this.setState({ currentRecognition: text, pendingTranscript: text });
    const timer = setTimeout(() => {
      this.finalTimers.delete(timer);
      this.setState((s) => (s.pendingTranscript === text ? { currentRecognition: "", pendingTranscript: "" } : {}));
      this.queueTurn(text.trim());
    }, finalTranscriptDelayMs);
    this.finalTimers.add(timer);
  }

  /** Turns go to the service one after another, so replies never interleave. */
  private queueTurn(text: string): void {
    const signal = this.turnAbort.signal;
    const duration = this.recordingStartedAt === null ? 0 : Math.floor((this.deps.now() - this.recordingStartedAt) / 1000);
    this.turnChain = this.turnChain.then(() => (signal.aborted ? undefined : this.sendTurn(text, duration, signal)));
  }

  private async sendTurn(text: string, duration: number, signal: AbortSignal): Promise<void> {
    if (text === "" || this.disposed) return;
    this.addMessage("user", text, { duration });
    const session = this.getSnapshot().session;
    if (!isValidMockSession(session)) {
      this.resetSession(mockInterviewTexts.sessionInvalid);
      return;
    }
    this.setState({ isLoading: true });
    const replyId = `assistant-${this.deps.now()}`;
    let reply: MockInterviewMessage | null = null;
    try {
      const whole = await this.deps.sendMessage(
        session.sessionId,
        text,
        duration,
        (chunk) => {
          if (signal.aborted) return;
          if (!reply) {
            reply = { id: replyId, role: "assistant", content: chunk, timestamp: new Date(this.deps.now()) };
            const added = reply;
            this.setState((s) => ({ messages: [...s.messages, added] }));
            return;
          }
          const grown: MockInterviewMessage = { ...reply, content: reply.content + chunk };
          const previous = reply;
          reply = grown;
          this.setState((s) => ({ messages: s.messages.map((m) => (m === previous ? grown : m)) }));
        },
        signal,
      );
      if (signal.aborted) throw abortError();
      if (whole.trim() !== "") {
        this.setState({ isLoading: false });
        const final: MockInterviewMessage = reply ?? { id: replyId, role: "assistant", content: whole, timestamp: new Date(this.deps.now()) };
        if (!reply) this.setState((s) => ({ messages: [...s.messages, final] }));
        this.options.onMessageReceived?.(final);
        void this.playTTS(whole);
      }
    } catch (error) {
      if (signal.aborted || isAbort(error) || this.disposed) return;
      if (isInterviewEndedError(error)) this.resetSession(mockInterviewTexts.sessionEnded);
      else this.reportError(error);
    } finally {
      if (!signal.aborted) this.setState({ isLoading: false });
    }
  }

  private abortTurns(): void {
    this.turnAbort.abort();
    this.turnAbort = new AbortController();
    this.turnChain = Promise.resolve();
    for (const timer of this.finalTimers) clearTimeout(timer);
    this.finalTimers.clear();
  }

  // ---- speech

  async playTTS(text: string): Promise<void> {
    const tts = this.tts;
    const player = this.player;
    if (!tts?.isConnected || !player || this.disposed) return;
    const id = ++this.playId;
    this.setState({ isPlaying: true });
    try {
      if (this.deps.isMobile()) {
        tts.setAudioPlayer(null);
        const audio = await tts.synthesize(text);
        this.backoff.tts.reset();
        await player.playCompleteAudio(audio);
      } else {
        tts.setAudioPlayer(player as StreamingAudioPlayer);
        await tts.synthesize(text);
        this.backoff.tts.reset();
      }
    } catch (error) {
      if (!isTtsInterrupted(error)) {
        // A failed task leaves the synthesis client closed: it reconnects, or
        // (without reconnection) shows and reports the failure, once.
        if (this.tts === tts && !tts.isConnected) this.failed("tts", error, "error");
        else if (!this.allowReconnect) this.reportError(error);
      }
    }
    await player.waitForPlaybackToEnd().catch(() => undefined);
    if (id === this.playId) this.setState({ isPlaying: false });
  }

  stopPlaying(): void {
    this.playId += 1;
    this.tts?.interruptCurrentTask();
    this.setState({ isPlaying: false });
  }

  async startRecording(): Promise<void> {
    if (this.disposed || this.getSnapshot().isRecording) return;
    if (!this.asr?.isConnected) {
      // A connection already under way is not started again; the user presses once it is up.
      if (this.connectingClient.asr) return;
      await this.connectClient("asr");
      if (!this.asr?.isConnected) return;
    }
    const asr = this.asr;
    if (!asr) {
      this.reportError(new Error(mockInterviewTexts.asrNotInitialized));
      return;
    }
    if (this.getSnapshot().isPlaying) this.stopPlaying();
    this.recordingStartedAt = this.deps.now();
    this.setState({ isRecording: true, currentRecognition: "", audioLevel: 0 });
    if (asr.isTaskStarted) await this.startMicrophone();
    else asr.sendRunTaskCommand();
  }

  private async startMicrophone(): Promise<void> {
    const recorder = this.recorder;
    if (!recorder || recorder.isRecordingActive()) return;
    try {
      await recorder.startRecording((block) => {
        const asr = this.asr;
        if (!asr?.isTaskStarted) return;
        asr.sendAudio(block);
        this.setState({ audioLevel: blockLevel(block) });
      });
      // Stopped while the microphone was opening.
      if (!this.getSnapshot().isRecording) recorder.stopRecording();
    } catch (error) {
      this.setState({ isRecording: false, audioLevel: 0 });
      this.reportError(error);
    }
  }

  private stopMicrophone(): void {
    if (this.micTimer !== null) clearTimeout(this.micTimer);
    this.micTimer = null;
    this.recorder?.stopRecording();
  }

  stopRecording(): void {
    if (!this.getSnapshot().isRecording) return;
    this.setState({ isRecording: false, audioLevel: 0 });
    this.stopMicrophone();
    if (this.asr?.isTaskStarted) this.asr.finishTask();
  }
}
