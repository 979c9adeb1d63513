/**
 * SpeechTransport: the recognition control stream behind the shape of a
 * browser WebSocket (onopen, onclose, onerror, onmessage, readyState,
 * bufferedAmount, send, close), so its consumers speak the control protocol
 * only.
 *
 * The service either recognises the audio itself (the page sends the PCM as
 * binary frames on the control socket: "relayed") or answers "run-task" with
 * a "direct-speech" instruction naming a provider that the page should reach
 * itself. This client has no provider sessions, so a "direct-speech"
 * instruction ends the task with a "task-failed" naming the reason instead
 * of leaving the consumer waiting.
 *
 * Every failure of the transport reaches the consumer the same way: a
 * "task-failed" control event through onmessage, then the close.
 *
 * The control socket's address carries the session token: it is never
 * logged, and neither are socket events (their target holds the address).
 */
import { requestedAzureRegion } from "./azure-region";
import { controlEventOf, isRecord, parseJsonOrNull } from "./speech-url";

/** Without "task-started" or "direct-speech" this long after opening, the task fails. */
export const speechAuthorizationTimeoutMs = 30000;
/** How long a consumer waits for the final result after "finish-task" (no provider session here). */
export const defaultFinalResultTimeoutMs = 10000;
/** The direct-session protocol version this page speaks, announced in every "run-task". */
export const directSpeechProtocol = 2;

export const speechFailureTexts = {
  authorizationTimedOut: "Speech authorization timed out",
  invalidResponse: "Invalid speech response",
  invalidTokenRefresh: "Invalid speech token refresh",
  invalidAuthorization: "Invalid speech authorization",
  unsupportedProvider: "Unsupported speech provider",
  providerUnavailable: "Direct speech provider is not available",
} as const;

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

type Handler<E> = ((event: E) => void) | null;

export interface SpeechTransportOptions {
  /** Builds the control socket (tests pass a fake); the browser's WebSocket by default. */
  createSocket?: (address: string) => WebSocket;
  /** The region requested on "run-task"; from the page's time zone by default. */
  region?: () => string;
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
  /** A provider session was started on this transport (never reset). */
  direct = false;
  /** `task_id` of the "direct-speech" event. */
  taskId = "";
  /** The consumer's close handler ran. */
  closed = false;
  /** The transport is being torn down. */
  closing = false;

  private startTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly region: () => string;

  constructor(address: string, options: SpeechTransportOptions = {}) {
    this.region = options.region ?? requestedAzureRegion;
    this.control = (options.createSocket ?? ((url) => new WebSocket(url)))(address);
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
    return this.control.bufferedAmount;
  }

  /** How long a consumer waits for the final result after "finish-task". */
  get finalResultTimeoutMs(): number {
    return defaultFinalResultTimeoutMs;
  }

  /**
   * Text frames are control messages ("run-task" gains the requested region
   * and the direct-session protocol version), anything else is audio. Frames
   * sent while the control socket is not open are dropped: a socket that is
   * still connecting would throw, and one that is closing discards them anyway.
   */
  send(data: string | ArrayBufferLike | ArrayBufferView | Blob): void {
    // A direct instruction always ends this transport (see connectDirect), so nothing is routed to a provider.
    if (this.closing || this.direct || this.control.readyState !== SOCKET_OPEN) return;
    if (typeof data === "string") {
      this.control.send(this.withRunTaskAdditions(data));
      return;
    }
    this.control.send(data as ArrayBufferView<ArrayBuffer>);
  }

  /** Tears everything down and closes the control socket. Closing twice is harmless. */
  close(code?: number, reason?: string): void {
    this.closing = true;
    this.clearTimers();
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

  private withRunTaskAdditions(text: string): string {
    const message = parseJsonOrNull(text);
    if (!isRecord(message) || !isRecord(message.header) || message.header.action !== "run-task") return text;
    const payload = isRecord(message.payload) ? message.payload : {};
    const parameters = isRecord(payload.parameters) ? payload.parameters : {};
    parameters.azure_region = this.region();
    parameters.direct_speech_protocol = directSpeechProtocol;
    payload.parameters = parameters;
    message.payload = payload;
    return JSON.stringify(message);
  }

  private handleOpen(event: Event): void {
    if (this.closing) return;
    this.startTimer = setTimeout(() => {
      this.startTimer = null;
      this.fail(speechFailureTexts.authorizationTimedOut);
    }, speechAuthorizationTimeoutMs);
    this.onopen?.(event);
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
      // Only an Azure session takes renewed tokens, and this client has none.
      this.fail(speechFailureTexts.invalidTokenRefresh);
      return;
    }
    this.onmessage?.(event);
    if (name === "task-failed") this.close();
  }

  /**
   * Starts the provider session that "direct-speech" names. The instruction
   * is checked as a provider session would check it; a valid one still fails
   * the task, since this client cannot reach the providers.
   */
  private connectDirect(direct: Record<string, unknown>): void {
    if (this.direct || typeof direct.token !== "string" || direct.token === "") {
      this.fail(speechFailureTexts.invalidAuthorization);
      return;
    }
    this.direct = true;
    const provider = direct.provider ?? "elevenlabs";
    if (provider !== "elevenlabs" && provider !== "azure") {
      this.fail(speechFailureTexts.unsupportedProvider);
      return;
    }
    this.fail(speechFailureTexts.providerUnavailable);
  }

  /** Reports a failure as "task-failed" and closes. */
  private fail(message: string): void {
    if (this.closing || this.closed) return;
    const data = JSON.stringify({ header: { event: "task-failed", error_message: message } });
    this.onmessage?.(new MessageEvent("message", { data }));
    this.close();
  }

  private handleSocketError(event: Event): void {
    this.closing = true;
    this.clearTimers();
    this.onerror?.(event);
  }

  private handleSocketClose(event: CloseEvent): void {
    this.closing = true;
    this.clearTimers();
    if (this.closed) return;
    this.closed = true;
    this.onclose?.(event);
  }

  private clearStartTimer(): void {
    if (this.startTimer !== null) clearTimeout(this.startTimer);
    this.startTimer = null;
  }

  private clearTimers(): void {
    this.clearStartTimer();
  }
}
