/**
 * AsrSessionManager: one recognition channel over SpeechTransport. It opens
 * the control stream lazily (first audio) or on request (preconnect), starts
 * the task, queues audio until "task-started", turns results into sentence
 * events, finishes gracefully where the stream allows it, and reconnects by
 * itself after an unexpected loss, waiting 1, 2, 4, 8 and 16 s for the five
 * attempts it makes before it stays blocked.
 *
 * Sentence identifiers are the sentence prefix (new at construction and at
 * every "task-started"), an underscore and the sentence's index: unique
 * across reconnects and tasks, and shared by a sentence's partials and its
 * final.
 */
import { uiKey } from "@/i18n";
import { ClientError } from "@/services/error-messages";
import { EventEmitter } from "@/services/audio/event-emitter";
import { SpeechTransport, defaultFinalResultTimeoutMs, type SpeechTransportOptions } from "./speech-transport";
import { isRecord } from "@/lib/is-record";
import { backoffDelay, ReconnectBackoff, type BackoffPolicy } from "@/lib/reconnect-backoff";
import { asrStreamUrl, controlEventOf, newHexTaskId, parseJsonOrNull } from "./speech-url";

export interface AsrSessionOptions {
  /** Recognition language code, sent as `language_code` in the address and in "run-task". */
  languageCode?: string | null;
  /** The record's language name, sent as `language`. */
  languageName?: string | null;
  recordId?: number | string | null;
  position?: string | null;
  /** When exactly true, "run-task" carries `interview_endpointing` true. */
  interviewEndpointing?: boolean;
}

export interface SentenceEvent {
  id: string;
  content: string;
  prefetch: boolean;
}

export interface SentenceEndEvent {
  id: string;
  content: string;
}

export type AsrSessionEvents = {
  onSentence: SentenceEvent;
  onSentenceEnd: SentenceEndEvent;
  onStop: void;
  onError: Error;
  /** A recognition task runs: audio sent now is recognised (also after a reconnect). */
  onReady: void;
  /**
   * The channel lost its stream by a fault (a failed task, a transport
   * error, an unexpected close): audio is not recognised until it is ready
   * again, by a reconnect of its own or `preconnect`.
   */
  onLost: void;
};

export const reconnectBaseDelayMs = 1000;
export const reconnectMaxDelayMs = 30000;
export const maxReconnectAttempts = 5;
const reconnectPolicy: BackoffPolicy = { baseDelayMs: reconnectBaseDelayMs, maxDelayMs: reconnectMaxDelayMs, maxAttempts: maxReconnectAttempts };
export const maxSentenceSilenceMs = 1000;

export const asrSessionErrorTexts = {
  finalResultTimedOut: "Speech final result timed out",
  closedBeforeFinal: "Speech connection closed before final result",
  failedWhileFinishing: "Speech connection failed while finishing",
  serviceFailed: "Failed to connect to the speech recognition service",
  stopFailed: "NLS stop failed",
  taskFailed: "ASR任务失败",
} as const;

/** The delay before reconnect attempt `n` (1-based): 1, 2, 4, 8, 16 … s, at most 30 s. */
export function reconnectDelayMs(attempt: number): number {
  return backoffDelay(reconnectPolicy, attempt);
}

/** The transport as the manager uses it. */
type Transport = Pick<SpeechTransport, "onopen" | "onclose" | "onerror" | "onmessage" | "readyState" | "send" | "close"> & {
  finalResultTimeoutMs?: number;
};

export interface AsrSessionManagerDependencies {
  /** Builds the transport for an address (tests may pass their own). */
  createTransport?: (address: string) => Transport;
  transportOptions?: SpeechTransportOptions;
}

interface FinishWait {
  promise: Promise<void>;
  resolve: () => void;
  timer: ReturnType<typeof setTimeout>;
}

function errorFrom(value: unknown, fallback: string): Error {
  if (typeof value === "string" && value !== "") return new Error(value);
  if (value instanceof Error) return value;
  if (isRecord(value) && typeof value.message === "string" && value.message !== "") return new Error(value.message);
  if (value !== undefined && value !== null && value !== "") return new Error(JSON.stringify(value));
  return new Error(fallback);
}

export class AsrSessionManager {
  readonly emitter = new EventEmitter<AsrSessionEvents>();

  private transport: Transport | null = null;
  private taskId = "";
  private sentencePrefix = newHexTaskId();
  private queue: (ArrayBufferLike | ArrayBufferView | Blob)[] = [];
  private taskRunning = false;
  private continuous = false;
  private finishWait: FinishWait | null = null;
  private sentenceCounter = 0;
  private blocked = false;
  private selfClosed = false;
  private readonly backoff = new ReconnectBackoff(reconnectPolicy);
  private destroyed = false;

  private readonly createTransport: (address: string) => Transport;

  constructor(
    readonly options: AsrSessionOptions,
    dependencies: AsrSessionManagerDependencies = {},
  ) {
    this.createTransport =
      dependencies.createTransport ?? ((address) => new SpeechTransport(address, dependencies.transportOptions));
  }

  /** True once destroy() ran: the manager opens nothing any more. */
  get isDestroyed(): boolean {
    return this.destroyed;
  }

  /** True while no transport may be opened (a reconnect is pending, or the attempts are used up). */
  get isBlocked(): boolean {
    return this.blocked;
  }

  /** Opens the stream now, before any audio; also lifts a block left by used-up reconnects. */
  preconnect(): void {
    if (this.finishWait) this.endFinishWait();
    this.cancelReconnect();
    this.backoff.reset();
    this.blocked = false;
    this.openTransportIfNeeded();
  }

  /** Queues a PCM chunk and sends it once the task runs. Dropped while finishing or blocked. */
  sendAudio(chunk: ArrayBufferLike | ArrayBufferView | Blob): void {
    if (this.finishWait || this.blocked || this.destroyed) return;
    this.openTransportIfNeeded();
    if (!this.transport || this.blocked) return;
    this.queue.push(chunk);
    if (this.taskRunning) this.flushQueue();
  }

  /**
   * Ends the task gracefully: sends "finish-task" and settles when the final
   * result has arrived (or the wait ended). Returns nothing and stops at once
   * when no graceful finish is possible (not continuous, no running task, or
   * no open transport). Never rejects.
   */
  finishSession(): Promise<void> | undefined {
    if (this.finishWait) return this.finishWait.promise;
    const transport = this.transport;
    if (!this.continuous || !this.taskRunning || !transport || transport.readyState !== SpeechTransport.OPEN) {
      this.stopSession();
      return undefined;
    }
    let resolve!: () => void;
    const promise = new Promise<void>((done) => {
      resolve = done;
    });
    const timeoutMs = transport.finalResultTimeoutMs ?? defaultFinalResultTimeoutMs;
    const timer = setTimeout(() => {
      if (this.finishWait?.promise !== promise) return;
      this.emitter.emit("onError", new Error(asrSessionErrorTexts.finalResultTimedOut));
      this.endFinishWait();
    }, timeoutMs);
    this.finishWait = { promise, resolve, timer };
    this.cancelReconnect();
    this.sendFinishTask(transport);
    return promise;
  }

  /** Drops the session now. */
  stopSession(emitStop = true, clearBlocked = true): void {
    const wait = this.finishWait;
    if (wait) {
      this.finishWait = null;
      clearTimeout(wait.timer);
      this.taskRunning = false;
      wait.resolve();
    }
    this.cancelReconnect();
    this.backoff.reset();
    if (clearBlocked) this.blocked = false;
    const transport = this.transport;
    if (transport && transport.readyState === SpeechTransport.OPEN && this.taskRunning) this.sendFinishTask(transport);
    if (transport && transport.readyState !== SpeechTransport.CLOSED) {
      this.selfClosed = true;
      // Forgotten first, so its close reaches no handler of this manager.
      this.transport = null;
      transport.close();
    } else {
      this.selfClosed = false;
    }
    this.transport = null;
    this.queue = [];
    this.taskRunning = false;
    if (emitStop) this.emitter.emit("onStop");
  }

  /** Stops for good and forgets every listener. */
  destroy(): void {
    this.destroyed = true;
    this.stopSession(false);
    this.emitter.removeAllListeners();
  }

  // ---- transport

  private openTransportIfNeeded(): void {
    if (this.destroyed || this.blocked) return;
    const current = this.transport;
    if (current && current.readyState !== SpeechTransport.CLOSING && current.readyState !== SpeechTransport.CLOSED) return;

    this.taskRunning = false;
    this.selfClosed = false;
    this.taskId = newHexTaskId();
    this.sentenceCounter = 0;
    this.continuous = false;

    const transport = this.createTransport(
      asrStreamUrl({
        language: this.options.languageName,
        languageCode: this.options.languageCode,
        recordId: this.options.recordId,
        position: this.options.position,
      }),
    );
    this.transport = transport;
    transport.onopen = () => {
      if (this.transport !== transport) {
        transport.close();
        return;
      }
      transport.send(JSON.stringify(this.runTask()));
    };
    transport.onmessage = (event) => {
      if (this.transport !== transport || typeof event.data !== "string") return;
      const message = parseJsonOrNull(event.data);
      if (isRecord(message)) this.handleControlEvent(message);
    };
    transport.onclose = () => {
      if (this.transport === transport) this.handleTransportClosed();
    };
    transport.onerror = () => {
      if (this.transport === transport) this.handleTransportError();
    };
  }

  private runTask(): Record<string, unknown> {
    const parameters: Record<string, unknown> = {
      format: "pcm",
      sample_rate: 16000,
      disfluency_removal_enabled: false,
      punctuation_prediction_enabled: true,
      semantic_punctuation_enabled: false,
      max_sentence_silence: maxSentenceSilenceMs,
    };
    if (this.options.interviewEndpointing === true) parameters.interview_endpointing = true;
    return {
      header: { action: "run-task", task_id: this.taskId, streaming: "duplex" },
      payload: {
        task_group: "audio",
        task: "asr",
        function: "recognition",
        parameters,
        language_code: this.options.languageCode ?? "",
        input: {},
      },
    };
  }

  private sendFinishTask(transport: Transport): void {
    transport.send(
      JSON.stringify({ header: { action: "finish-task", task_id: this.taskId, streaming: "duplex" }, payload: { input: {} } }),
    );
  }

  private flushQueue(): void {
    const transport = this.transport;
    if (!transport) return;
    const chunks = this.queue;
    this.queue = [];
    for (const chunk of chunks) transport.send(chunk);
  }

  /** Forgets the transport, clears the queue and closes the transport unless it is closed. */
  private dropTransport(): void {
    const transport = this.transport;
    this.transport = null;
    this.queue = [];
    if (transport && transport.readyState !== SpeechTransport.CLOSED) transport.close();
  }

  private handleControlEvent(message: Record<string, unknown>): void {
    if ("error" in message && message.error !== undefined) {
      this.emitter.emit("onError", errorFrom(message.error, asrSessionErrorTexts.taskFailed));
      return;
    }
    const header = isRecord(message.header) ? message.header : {};
    switch (controlEventOf(message)) {
      case "task-started":
        this.continuous = header.audio_stream_mode === "continuous";
        this.backoff.reset();
        this.taskRunning = true;
        this.sentencePrefix = newHexTaskId();
        this.flushQueue();
        this.emitter.emit("onReady");
        break;
      case "result-generated":
        this.handleResult(message);
        break;
      case "task-finished":
        if (this.finishWait) this.endFinishWait();
        else this.taskRunning = false;
        break;
      case "task-failed":
        if (this.finishWait) {
          this.emitter.emit("onError", errorFrom(header.error_message, asrSessionErrorTexts.stopFailed));
          this.endFinishWait();
          break;
        }
        this.taskRunning = false;
        this.blocked = true;
        this.dropTransport();
        this.emitter.emit("onError", errorFrom(header.error_message ?? message.error_message, asrSessionErrorTexts.taskFailed));
        this.emitter.emit("onLost");
        this.scheduleReconnect();
        break;
      default:
        break;
    }
  }

  private handleResult(message: Record<string, unknown>): void {
    const payload = isRecord(message.payload) ? message.payload : {};
    const output = isRecord(payload.output) ? payload.output : {};
    const sentence = output.sentence;
    if (!isRecord(sentence) || sentence.heartbeat) return;
    const content = typeof sentence.text === "string" ? sentence.text : "";
    const hasIndex = typeof sentence.index === "number" && Number.isFinite(sentence.index);
    const index = hasIndex ? (sentence.index as number) : this.sentenceCounter;
    const id = `${this.sentencePrefix}_${index}`;
    const final = sentence.sentence_end === true || (sentence.end_time !== null && sentence.end_time !== undefined);
    if (final) {
      if (!hasIndex) this.sentenceCounter += 1;
      this.emitter.emit("onSentenceEnd", { id, content });
    } else {
      this.emitter.emit("onSentence", { id, content, prefetch: sentence.prefetch === true });
    }
  }

  private endFinishWait(): void {
    const wait = this.finishWait;
    this.finishWait = null;
    if (wait) clearTimeout(wait.timer);
    this.taskRunning = false;
    this.stopSession();
    wait?.resolve();
  }

  private handleTransportClosed(): void {
    if (this.finishWait) {
      this.emitter.emit("onError", new Error(asrSessionErrorTexts.closedBeforeFinal));
      this.endFinishWait();
      return;
    }
    this.taskRunning = false;
    this.transport = null;
    // After a transport error the loss was told already.
    const lost = !this.selfClosed && !this.blocked;
    if (!this.selfClosed) {
      this.blocked = true;
      this.scheduleReconnect();
    }
    this.selfClosed = false;
    this.emitter.emit("onStop");
    if (lost) this.emitter.emit("onLost");
  }

  private handleTransportError(): void {
    if (this.finishWait) {
      this.emitter.emit("onError", new Error(asrSessionErrorTexts.failedWhileFinishing));
      this.endFinishWait();
      return;
    }
    this.blocked = true;
    this.taskRunning = false;
    this.emitter.emit("onError", new ClientError(asrSessionErrorTexts.serviceFailed, uiKey("error.client.speechServiceFailed")));
    this.emitter.emit("onLost");
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.destroyed || this.selfClosed) return;
    this.backoff.schedule(() => {
      if (this.destroyed || this.selfClosed) return;
      this.blocked = false;
      this.openTransportIfNeeded();
    });
  }

  private cancelReconnect(): void {
    this.backoff.cancel();
  }
}
