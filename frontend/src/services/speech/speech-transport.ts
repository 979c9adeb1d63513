/**
 * SpeechTransport: the recognition control stream behind the shape of a
 * browser WebSocket (onopen, onclose, onerror, onmessage, readyState,
 * bufferedAmount, send, close), so its consumers speak the control protocol
 * only.
 *
 * The service either recognises the audio itself (the page sends the PCM as
 * binary frames on the control socket: "relayed") or answers "run-task" with
 * a "direct-speech" instruction naming a provider and handing out a
 * short-lived token: the transport then sends the audio to that provider
 * itself (ElevenLabs realtime speech-to-text over the provider's socket, or
 * Azure Speech through the vendor's library, loaded on first use) and turns
 * the provider's events into the same control events. The control socket
 * stays open for keep-alives and, for Azure, token renewal. A transport
 * switches at most once, from relayed to direct.
 *
 * Every failure of the transport reaches the consumer the same way: a
 * "task-failed" control event through onmessage, then the close.
 *
 * The control socket's address, the provider's address and the tokens are
 * never logged, and neither are socket events (their target holds the
 * address).
 */
import { AZURE_SPEECH_ENDPOINT } from "@/config/app-config";
import type { AzureSentence, AzureSpeechCallbacks, AzureSpeechOptions, AzureSpeechTransport } from "./azure-speech-transport";
import { requestedAzureRegion } from "./azure-region";
import { audioBytes, audioChunkFrame, commitFrame, elevenLabsRealtimeUrl, maxProviderBufferedBytes } from "./elevenlabs";
import { isRecord } from "@/lib/is-record";
import { controlEventOf, parseJsonOrNull } from "./speech-url";

/** Without "task-started" or "direct-speech" this long after opening, the task fails. */
export const speechAuthorizationTimeoutMs = 30000;
/** How long a consumer waits for the final result after "finish-task" without an Azure session. */
export const defaultFinalResultTimeoutMs = 10000;
/** How long a consumer waits for the final result after "finish-task" while an Azure session exists. */
export const azureFinalResultTimeoutMs = 26000;
/** The direct-session protocol version this page speaks, announced in every "run-task". */
export const directSpeechProtocol = 2;
/** A provider session must start within this time. */
export const providerStartTimeoutMs = 15000;
/** Keep-alive period of the control socket while a provider session runs. */
export const keepaliveIntervalMs = 15000;
/** How long a finishing provider session may take for its final transcript (Azure adds its drain time). */
export const providerFinishTimeoutMs = 8000;
/** Token lifetime when "direct-speech" names none, and the accepted range, in seconds. */
export const defaultTokenLifetimeS = 540;
export const minTokenLifetimeS = 180;
export const maxTokenLifetimeS = 600;
/** A renewed token is asked for this long before the current one expires. */
export const tokenRefreshLeadS = 120;

export const speechFailureTexts = {
  authorizationTimedOut: "Speech authorization timed out",
  invalidResponse: "Invalid speech response",
  invalidTokenRefresh: "Invalid speech token refresh",
  invalidTokenLifetime: "Invalid speech token lifetime",
  authorizationExpired: "Speech authorization expired",
  invalidAuthorization: "Invalid speech authorization",
  unsupportedProvider: "Unsupported speech provider",
  providerTimedOut: "Speech provider timed out",
  providerConnectionFailed: "Speech provider connection failed",
  providerDisconnected: "Speech provider disconnected",
  invalidTranscript: "Invalid speech transcript",
  providerRejected: "Speech provider rejected the session",
  unsupportedAudio: "Unsupported audio format",
  cannotKeepUp: "Speech connection cannot keep up with audio",
  audioNotSent: "Speech audio could not be sent",
  azureCouldNotStart: "Azure speech could not start",
  finalTranscriptTimedOut: "Speech final transcript timed out",
} as const;

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

type Handler<E> = ((event: E) => void) | null;
type Timer = ReturnType<typeof setTimeout>;

/** What the Azure chunk gives the transport. */
export interface AzureSpeechModule {
  AzureSpeechTransport: new (direct: Record<string, unknown>, callbacks: AzureSpeechCallbacks, options?: AzureSpeechOptions) => AzureSpeechTransport;
}

/** Loads the separately built Azure chunk (the vendor library and AzureSpeechTransport). */
export function loadAzureSpeechModule(): Promise<AzureSpeechModule> {
  return import("./azure-speech-transport");
}

export interface SpeechTransportOptions {
  /** Builds the control and provider sockets (tests pass a fake); the browser's WebSocket by default. */
  createSocket?: (address: string) => WebSocket;
  /** The region requested on "run-task"; from the page's time zone by default. */
  region?: () => string;
  /** Socket origin of the ElevenLabs realtime service; the build setting by default. */
  elevenLabsOrigin?: string;
  /** Loads the Azure chunk; the lazy import by default. */
  loadAzure?: () => Promise<AzureSpeechModule>;
  /**
   * When the wait for "task-started" or "direct-speech" begins: at the
   * socket's opening (default), or at each "run-task" sent, for a consumer
   * that keeps the socket open while idle and starts its task later.
   */
  authorizationWaitFrom?: "open" | "run-task";
  /** Socket address the Azure library connects to (null: the vendor's host of the region); the build setting by default. */
  azureEndpoint?: string | null;
}

export class SpeechTransport {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;

  onopen: Handler<Event> = null;
  onclose: Handler<CloseEvent> = null;
  onerror: Handler<Event> = null;
  onmessage: Handler<MessageEvent> = null;

  readonly control: WebSocket;
  /** The ElevenLabs socket. */
  audio: WebSocket | null = null;
  /** The Azure session. */
  azure: AzureSpeechTransport | null = null;
  /** Region of the Azure session ("" before one starts). */
  azureRegion = "";
  /** A provider session was started on this transport (never reset). */
  direct = false;
  /** Sentence number of provider results. */
  index = 0;
  /** ElevenLabs context text, sent once with the first audio. */
  hint = "";
  /** `task_id` of the "direct-speech" event. */
  taskId = "";
  /** No audio went to ElevenLabs yet. */
  first = true;
  finishing = false;
  /** The consumer's close handler ran. */
  closed = false;
  /** The transport is being torn down. */
  closing = false;
  /** Audio went to ElevenLabs since its last committed transcript. */
  hasPendingAudio = false;

  private startTimer: Timer | null = null;
  private finishTimer: Timer | null = null;
  private refreshTimer: Timer | null = null;
  private tokenDeadline: Timer | null = null;
  private keepalive: ReturnType<typeof setInterval> | null = null;
  private readonly region: () => string;
  private readonly createSocket: (address: string) => WebSocket;
  private readonly elevenLabsOrigin: string | undefined;
  private readonly loadAzure: () => Promise<AzureSpeechModule>;
  private readonly waitFromRunTask: boolean;
  private readonly azureEndpoint: string | null;

  constructor(address: string, options: SpeechTransportOptions = {}) {
    this.region = options.region ?? requestedAzureRegion;
    this.createSocket = options.createSocket ?? ((url) => new WebSocket(url));
    this.elevenLabsOrigin = options.elevenLabsOrigin;
    this.loadAzure = options.loadAzure ?? loadAzureSpeechModule;
    this.waitFromRunTask = options.authorizationWaitFrom === "run-task";
    this.azureEndpoint = options.azureEndpoint === undefined ? AZURE_SPEECH_ENDPOINT : options.azureEndpoint;
    this.control = this.createSocket(address);
    this.control.binaryType = "arraybuffer";
    this.control.onopen = (event) => this.handleOpen(event);
    this.control.onmessage = (event) => this.handleControlMessage(event);
    this.control.onerror = (event) => this.handleSocketError(event);
    this.control.onclose = (event) => this.handleSocketClose(event);
  }

  get readyState(): number {
    return this.control.readyState;
  }

  get bufferedAmount(): number {
    return (this.audio ?? this.control).bufferedAmount;
  }

  /** How long a consumer waits for the final result after "finish-task". */
  get finalResultTimeoutMs(): number {
    return this.azure !== null ? azureFinalResultTimeoutMs : defaultFinalResultTimeoutMs;
  }

  /**
   * Text frames are control messages ("run-task" gains the requested region
   * and the direct-session protocol version), anything else is audio. Frames
   * sent while the control socket is not open are dropped: a socket that is
   * still connecting would throw, and one that is closing discards them anyway.
   * Once a provider session runs, audio goes to the provider, "finish-task"
   * finishes the provider session and other control messages are dropped.
   */
  send(data: string | ArrayBufferLike | ArrayBufferView | Blob): void {
    if (this.closing) return;
    if (this.direct) {
      this.sendDirect(data);
      return;
    }
    if (this.control.readyState !== SOCKET_OPEN) return;
    if (typeof data === "string") {
      const { text, runTask } = this.withRunTaskAdditions(data);
      this.control.send(text);
      if (runTask && this.waitFromRunTask) this.startAuthorizationWait();
      return;
    }
    this.control.send(data as ArrayBufferView<ArrayBuffer>);
  }

  /** Tears everything down and closes the control socket. Closing twice is harmless. */
  close(code?: number, reason?: string): void {
    this.closing = true;
    this.clearTimers();
    this.closeProviders();
    const state = this.control.readyState;
    if (state !== SOCKET_CONNECTING && state !== SOCKET_OPEN) return;
    try {
      if (code === undefined) this.control.close();
      else this.control.close(code, reason);
    } catch {
      // A code the socket refuses (outside 1000 and 3000–4999): close plainly.
      this.control.close();
    }
  }

  private withRunTaskAdditions(text: string): { text: string; runTask: boolean } {
    const message = parseJsonOrNull(text);
    if (!isRecord(message) || !isRecord(message.header) || message.header.action !== "run-task") return { text, runTask: false };
    const payload = isRecord(message.payload) ? message.payload : {};
    const parameters = isRecord(payload.parameters) ? payload.parameters : {};
    parameters.azure_region = this.region();
    parameters.direct_speech_protocol = directSpeechProtocol;
    payload.parameters = parameters;
    message.payload = payload;
    return { text: JSON.stringify(message), runTask: true };
  }

  private handleOpen(event: Event): void {
    if (this.closing) return;
    if (!this.waitFromRunTask) this.startAuthorizationWait();
    this.onopen?.(event);
  }

  private startAuthorizationWait(): void {
    this.clearStartTimer();
    this.startTimer = setTimeout(() => {
      this.startTimer = null;
      this.fail(speechFailureTexts.authorizationTimedOut);
    }, speechAuthorizationTimeoutMs);
  }

  private handleControlMessage(event: MessageEvent): void {
    if (this.closed || this.closing) return;
    if (typeof event.data !== "string") {
      this.onmessage?.(event);
      return;
    }
    const message = parseJsonOrNull(event.data);
    if (message === null) {
      this.fail(speechFailureTexts.invalidResponse);
      return;
    }
    if (!isRecord(message)) {
      this.onmessage?.(event);
      return;
    }
    const name = controlEventOf(message);
    if (name === "direct-speech" && isRecord(message.direct)) {
      this.clearStartTimer();
      const header = isRecord(message.header) ? message.header : {};
      this.taskId = typeof header.task_id === "string" ? header.task_id : "";
      this.connectDirect(message.direct);
      return;
    }
    if (name === "task-started") this.clearStartTimer();
    if (name === "speech-token-refreshed" && isRecord(message.direct)) {
      this.acceptRenewedToken(message.direct);
      return;
    }
    this.onmessage?.(event);
    if (name === "task-failed") this.close();
  }

  // ---- provider sessions

  /** Starts the provider session that "direct-speech" names. */
  private connectDirect(direct: Record<string, unknown>): void {
    if (this.direct || typeof direct.token !== "string" || direct.token === "") {
      this.fail(speechFailureTexts.invalidAuthorization);
      return;
    }
    this.direct = true;
    const provider = direct.provider ?? "elevenlabs";
    if (provider === "azure") {
      this.connectAzure(direct);
      return;
    }
    if (provider !== "elevenlabs") {
      this.fail(speechFailureTexts.unsupportedProvider);
      return;
    }
    this.hint = typeof direct.context === "string" ? direct.context : "";
    const socket = this.createSocket(
      elevenLabsRealtimeUrl({ token: direct.token, language: direct.language, keyterms: direct.keyterms }, this.elevenLabsOrigin),
    );
    this.audio = socket;
    socket.onmessage = (event) => this.handleProviderFrame(event);
    socket.onerror = () => this.fail(speechFailureTexts.providerConnectionFailed);
    socket.onclose = () => {
      if (!this.closed && !this.closing && !this.finishing) this.fail(speechFailureTexts.providerDisconnected);
    };
    this.startProviderWaits();
  }

  /** The provider start wait and the control socket's keep-alive. */
  private startProviderWaits(): void {
    this.startTimer = setTimeout(() => {
      this.startTimer = null;
      this.fail(speechFailureTexts.providerTimedOut);
    }, providerStartTimeoutMs);
    this.keepalive = setInterval(() => {
      if (this.control.readyState === SOCKET_OPEN) this.control.send(JSON.stringify({ header: { action: "keepalive" } }));
    }, keepaliveIntervalMs);
  }

  private handleProviderFrame(event: MessageEvent): void {
    if (this.closed || this.closing) return;
    const frame = typeof event.data === "string" ? parseJsonOrNull(event.data) : null;
    if (!isRecord(frame)) {
      this.fail(speechFailureTexts.invalidTranscript);
      return;
    }
    const type = typeof frame.message_type === "string" ? frame.message_type : "";
    if (
      frame.error !== undefined ||
      type.endsWith("_error") ||
      type === "quota_exceeded" ||
      type === "rate_limited"
    ) {
      this.fail(speechFailureTexts.providerRejected);
      return;
    }
    if (type === "session_started") {
      this.clearStartTimer();
      this.emit("task-started");
      return;
    }
    if (type !== "partial_transcript" && type !== "committed_transcript") return;
    const committed = type === "committed_transcript";
    const text = typeof frame.text === "string" ? frame.text : "";
    if (text !== "") {
      this.emitSentence({ text, begin_time: 0, end_time: committed ? 0 : null, sentence_end: committed });
    }
    if (!committed) return;
    this.index += 1;
    this.hasPendingAudio = false;
    if (this.finishing) this.finish();
  }

  private connectAzure(direct: Record<string, unknown>): void {
    this.azureRegion = typeof direct.region === "string" ? direct.region : "";
    this.startProviderWaits();
    const callbacks: AzureSpeechCallbacks = {
      started: () => {
        if (this.closed || this.closing) return;
        this.clearStartTimer();
        this.emit("task-started");
      },
      sentence: (sentence) => {
        if (this.closed || this.closing) return;
        this.emitSentence(sentence);
        if (sentence.sentence_end) this.index += 1;
      },
      stopped: () => {
        if (this.finishing) this.finish();
        else this.fail(speechFailureTexts.providerDisconnected);
      },
      failed: (message) => this.fail(message),
    };
    this.loadAzure().then(
      (module) => {
        if (this.closed || this.closing) return;
        try {
          this.azure = new module.AzureSpeechTransport(direct, callbacks, { endpoint: this.azureEndpoint });
        } catch {
          this.fail(speechFailureTexts.azureCouldNotStart);
          return;
        }
        this.scheduleRefresh(direct.expires_in);
      },
      () => this.fail(speechFailureTexts.azureCouldNotStart),
    );
  }

  /** Schedules the renewal request and the expiry of the Azure token. */
  private scheduleRefresh(expiresIn: unknown): void {
    this.clearTokenTimers();
    const lifetime = expiresIn === undefined || expiresIn === null ? defaultTokenLifetimeS : expiresIn;
    if (typeof lifetime !== "number" || !Number.isFinite(lifetime) || lifetime < minTokenLifetimeS || lifetime > maxTokenLifetimeS) {
      this.fail(speechFailureTexts.invalidTokenLifetime);
      return;
    }
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      if (this.closing || this.finishing || this.control.readyState !== SOCKET_OPEN) return;
      this.control.send(JSON.stringify({ header: { action: "refresh-token" }, payload: {} }));
    }, (lifetime - tokenRefreshLeadS) * 1000);
    this.tokenDeadline = setTimeout(() => {
      this.tokenDeadline = null;
      this.fail(speechFailureTexts.authorizationExpired);
    }, lifetime * 1000);
  }

  private acceptRenewedToken(direct: Record<string, unknown>): void {
    const token = typeof direct.token === "string" ? direct.token : "";
    if (this.azure === null || direct.provider !== "azure" || direct.region !== this.azureRegion || token === "") {
      this.fail(speechFailureTexts.invalidTokenRefresh);
      return;
    }
    try {
      this.azure.renew(token);
    } catch {
      this.fail(speechFailureTexts.invalidTokenRefresh);
      return;
    }
    this.scheduleRefresh(direct.expires_in);
  }

  private sendDirect(data: string | ArrayBufferLike | ArrayBufferView | Blob): void {
    if (typeof data === "string") {
      const message = parseJsonOrNull(data);
      if (isRecord(message) && isRecord(message.header) && message.header.action === "finish-task") this.startFinish();
      return;
    }
    if (this.finishing) return;
    if (this.azure !== null) {
      if (data instanceof Blob) {
        this.fail(speechFailureTexts.unsupportedAudio);
        return;
      }
      try {
        this.azure.send(data);
      } catch (error) {
        this.fail(error instanceof Error && error.message ? error.message : speechFailureTexts.audioNotSent);
      }
      return;
    }
    const socket = this.audio;
    if (socket === null || socket.readyState !== SOCKET_OPEN) return;
    if (data instanceof Blob) {
      this.fail(speechFailureTexts.unsupportedAudio);
      return;
    }
    if (socket.bufferedAmount > maxProviderBufferedBytes) {
      this.fail(speechFailureTexts.cannotKeepUp);
      return;
    }
    const previousText = this.first ? this.hint : "";
    this.first = false;
    socket.send(audioChunkFrame(audioBytes(data), previousText));
    this.hasPendingAudio = true;
  }

  /** The consumer's "finish-task" on a provider session. */
  private startFinish(): void {
    if (this.finishing) return;
    this.finishing = true;
    if (this.azure !== null) {
      if (this.refreshTimer !== null) clearTimeout(this.refreshTimer);
      this.refreshTimer = null;
      const drainMs = this.azure.finish();
      this.startFinishTimer(providerFinishTimeoutMs + drainMs);
      return;
    }
    const socket = this.audio;
    if (!this.hasPendingAudio || socket === null || socket.readyState !== SOCKET_OPEN) {
      // Nothing was heard since the last committed transcript (or no session is running yet).
      this.finish();
      return;
    }
    socket.send(commitFrame);
    this.startFinishTimer(providerFinishTimeoutMs);
  }

  private startFinishTimer(ms: number): void {
    this.finishTimer = setTimeout(() => {
      this.finishTimer = null;
      this.fail(speechFailureTexts.finalTranscriptTimedOut);
    }, ms);
  }

  /** The provider session ended after "finish-task": "task-finished", then the close. */
  private finish(): void {
    if (this.closed || this.closing) return;
    if (this.finishTimer !== null) clearTimeout(this.finishTimer);
    this.finishTimer = null;
    this.emit("task-finished");
    this.close();
  }

  private emitSentence(sentence: AzureSentence): void {
    this.emit("result-generated", { output: { sentence: { ...sentence, index: this.index } } });
  }

  /** A control event made by the transport: direct sessions always look "continuous". */
  private emit(event: string, payload: Record<string, unknown> = {}): void {
    const data = JSON.stringify({ header: { event, task_id: this.taskId, audio_stream_mode: "continuous" }, payload });
    this.onmessage?.(new MessageEvent("message", { data }));
  }

  /** Reports a failure as "task-failed" and closes. */
  private fail(message: string): void {
    if (this.closing || this.closed) return;
    const data = JSON.stringify({ header: { event: "task-failed", error_message: message } });
    this.onmessage?.(new MessageEvent("message", { data }));
    this.close();
  }

  private closeProviders(): void {
    const azure = this.azure;
    if (azure !== null) azure.close();
    const socket = this.audio;
    if (socket !== null && (socket.readyState === SOCKET_CONNECTING || socket.readyState === SOCKET_OPEN)) {
      try {
        socket.close();
      } catch {
        // Closing a socket that is already going away.
      }
    }
  }

  private handleSocketError(event: Event): void {
    this.closing = true;
    this.clearTimers();
    this.closeProviders();
    this.onerror?.(event);
  }

  private handleSocketClose(event: CloseEvent): void {
    this.closing = true;
    this.clearTimers();
    this.closeProviders();
    if (this.closed) return;
    this.closed = true;
    this.onclose?.(event);
  }

  private clearStartTimer(): void {
    if (this.startTimer !== null) clearTimeout(this.startTimer);
    this.startTimer = null;
  }

  private clearTokenTimers(): void {
    if (this.refreshTimer !== null) clearTimeout(this.refreshTimer);
    if (this.tokenDeadline !== null) clearTimeout(this.tokenDeadline);
    this.refreshTimer = null;
    this.tokenDeadline = null;
  }

  private clearTimers(): void {
    this.clearStartTimer();
    this.clearTokenTimers();
    if (this.finishTimer !== null) clearTimeout(this.finishTimer);
    this.finishTimer = null;
    if (this.keepalive !== null) clearInterval(this.keepalive);
    this.keepalive = null;
  }
}
