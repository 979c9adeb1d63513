/**
 * MockAsrClient: the mock interview's own recogniser over `SpeechTransport`
 * (the recognition control stream, which may hand the audio to a direct
 * provider). It connects when the page opens and starts a task only when the
 * user records, so the transport's wait for "task-started" counts from each
 * "run-task" rather than from the socket's opening: an idle page keeps its
 * connection.
 *
 * A close that follows "task-finished" is the normal end of a task (a direct
 * provider session closes the transport then); the close handler is told so.
 */
import { uiKey } from "@/i18n";
import { ClientError } from "@/services/error-messages";
import { SpeechTransport, type SpeechTransportOptions } from "@/services/speech/speech-transport";
import { isRecord } from "@/lib/is-record";
import { asrStreamUrl, controlEventOf, parseJsonOrNull } from "@/services/speech/speech-url";

/** The recognition language of the mock interview. */
export const defaultRecognitionLanguageCode = "en-US";
/** Silence that ends a sentence. */
export const mockMaxSentenceSilenceMs = 2000;
/** How long `connect()` waits for the socket to open. */
export const mockAsrConnectTimeoutMs = 30000;

export const mockAsrTexts = {
  connectionTimedOut: "Connection timed out",
  connectFailed: "连接失败 - 可能是服务端未启动或地址不正确",
  socketError: "WebSocket 连接错误",
  taskFailed: "ASR任务失败",
  sendCommandFailed: "Failed to send command: ",
  sendAudioFailed: "Failed to send audio data: ",
} as const;

export interface MockAsrResult {
  text: string;
  is_final: boolean;
  prefetch: boolean;
  confidence: number;
  start_time: number;
  end_time: number;
}

/** An error the recogniser reports; `code` is the service's error code when it gave one. */
export class MockAsrError extends Error {
  code: string | undefined;
  constructor(message: string, code?: string) {
    super(message);
    this.name = "MockAsrError";
    this.code = code;
  }
}

export interface MockAsrCloseInfo {
  /** The last task had finished ("task-finished") and none was started since. */
  afterTaskFinished: boolean;
  event?: CloseEvent;
}

export interface MockAsrEvents {
  onOpen?: () => void;
  onClose?: (info: MockAsrCloseInfo) => void;
  onError?: (error: Error) => void;
  onResult?: (result: MockAsrResult) => void;
  onTaskStarted?: () => void;
  onTaskFinished?: () => void;
}

export interface MockAsrClientOptions {
  speechScene?: string;
  position?: string;
  language?: string;
  languageCode?: string;
  format?: string;
  sample_rate?: number;
  /** Passed to the transport (tests give it fake sockets). */
  transport?: SpeechTransportOptions;
}

const SOCKET_OPEN = 1;
const SOCKET_CONNECTING = 0;

function numberOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function causeText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class MockAsrClient {
  private transport: SpeechTransport | null = null;
  private readonly events: MockAsrEvents = {};
  private readonly address: string | undefined;
  private readonly options: MockAsrClientOptions;
  private taskStarted = false;
  private taskFinished = false;
  private taskId = "";

  constructor(address?: string, options: MockAsrClientOptions = {}) {
    this.address = address;
    this.options = options;
  }

  on<K extends keyof MockAsrEvents>(name: K, handler: MockAsrEvents[K]): void {
    this.events[name] = handler;
  }

  get isConnected(): boolean {
    return this.transport?.readyState === SOCKET_OPEN;
  }

  get isTaskStarted(): boolean {
    return this.taskStarted;
  }

  get readyState(): number {
    return this.transport?.readyState ?? 3;
  }

  generateTaskId(): string {
    return `task-${Date.now()}-${Math.random().toString(36).slice(2, 11)}`;
  }

  connect(): Promise<void> {
    const o = this.options;
    const address =
      this.address ?? asrStreamUrl({ position: o.position, speechScene: o.speechScene, language: o.language, languageCode: o.languageCode });
    const transport = new SpeechTransport(address, { ...o.transport, authorizationWaitFrom: "run-task" });
    this.transport = transport;
    this.taskStarted = false;
    this.taskFinished = false;
    return new Promise<void>((resolve, reject) => {
      let connecting = true;
      const timer = setTimeout(() => {
        if (transport.readyState !== SOCKET_CONNECTING) return;
        connecting = false;
        transport.close();
        if (this.transport === transport) this.transport = null;
        reject(new ClientError(mockAsrTexts.connectionTimedOut, uiKey("error.client.connectionTimeout")));
      }, mockAsrConnectTimeoutMs);
      const current = () => this.transport === transport;
      transport.onopen = () => {
        clearTimeout(timer);
        if (!current()) return;
        connecting = false;
        this.events.onOpen?.();
        resolve();
      };
      transport.onerror = () => {
        clearTimeout(timer);
        if (!current()) return;
        const error = new MockAsrError(connecting ? mockAsrTexts.connectFailed : mockAsrTexts.socketError);
        this.events.onError?.(error);
        if (connecting) {
          connecting = false;
          reject(error);
        }
      };
      transport.onclose = (event) => {
        clearTimeout(timer);
        if (!current()) return;
        this.transport = null;
        this.taskStarted = false;
        this.events.onClose?.({ afterTaskFinished: this.taskFinished, event });
        if (connecting) {
          connecting = false;
          reject(new MockAsrError(mockAsrTexts.connectFailed));
        }
      };
      transport.onmessage = (event) => {
        if (!current()) return;
        if (typeof event.data === "string") this.handleText(event.data);
        else if (typeof Blob !== "undefined" && event.data instanceof Blob) {
          void event.data.text().then((text) => {
            if (current()) this.handleText(text);
          });
        }
        // Other binary frames carry nothing for the page.
      };
    });
  }

  /** Starts a recognition task; only while the socket is open. */
  sendRunTaskCommand(): void {
    const transport = this.transport;
    if (!transport || transport.readyState !== SOCKET_OPEN) return;
    this.taskId = this.generateTaskId();
    this.taskFinished = false;
    const o = this.options;
    this.sendText(transport, {
      header: { action: "run-task", task_id: this.taskId, streaming: "duplex" },
      payload: {
        task_group: "audio",
        task: "asr",
        function: "recognition",
        parameters: {
          format: o.format ?? "pcm",
          sample_rate: o.sample_rate ?? 16000,
          disfluency_removal_enabled: false,
          punctuation_prediction_enabled: true,
          semantic_punctuation_enabled: false,
          max_sentence_silence: mockMaxSentenceSilenceMs,
        },
        language_code: o.languageCode ?? defaultRecognitionLanguageCode,
        input: {},
      },
    });
  }

  sendAudio(buffer: ArrayBuffer | ArrayBufferView): void {
    const transport = this.transport;
    if (!transport || transport.readyState !== SOCKET_OPEN || !this.taskStarted) return;
    try {
      transport.send(buffer);
    } catch (error) {
      this.events.onError?.(new MockAsrError(mockAsrTexts.sendAudioFailed + causeText(error)));
    }
  }

  finishTask(): void {
    const transport = this.transport;
    if (!transport || transport.readyState !== SOCKET_OPEN || !this.taskStarted) return;
    this.sendText(transport, { header: { action: "finish-task", task_id: this.taskId, streaming: "duplex" }, payload: { input: {} } });
  }

  /** Finishes the task, closes and forgets the transport; no close event reaches the handlers. */
  disconnect(): void {
    this.finishTask();
    const transport = this.transport;
    this.transport = null;
    this.taskStarted = false;
    transport?.close();
  }

  private sendText(transport: SpeechTransport, message: Record<string, unknown>): void {
    try {
      transport.send(JSON.stringify(message));
    } catch (error) {
      this.events.onError?.(new MockAsrError(mockAsrTexts.sendCommandFailed + causeText(error)));
    }
  }

  private handleText(text: string): void {
    const message = parseJsonOrNull(text);
    if (!isRecord(message)) return;
    const event = controlEventOf(message);
    if (event === undefined) {
      if (message.error !== undefined && message.error !== null) {
        this.events.onError?.(new MockAsrError(typeof message.error === "string" ? message.error : JSON.stringify(message.error)));
        return;
      }
      if (typeof message.text === "string") {
        this.events.onResult?.({
          text: message.text,
          is_final: message.is_final === true,
          prefetch: false,
          confidence: numberOr(message.confidence, 0),
          start_time: numberOr(message.start_time, 0),
          end_time: numberOr(message.end_time, 0),
        });
      }
      return;
    }
    const header = isRecord(message.header) ? message.header : {};
    switch (event) {
      case "task-started":
        this.taskStarted = true;
        this.taskFinished = false;
        this.events.onTaskStarted?.();
        return;
      case "result-generated": {
        const payload = isRecord(message.payload) ? message.payload : {};
        const output = isRecord(payload.output) ? payload.output : {};
        const sentence = isRecord(output.sentence) ? output.sentence : null;
        if (!sentence || sentence.heartbeat === true) return;
        this.events.onResult?.({
          text: typeof sentence.text === "string" ? sentence.text : "",
          // This client counts a sentence without an end time as final.
          is_final: sentence.sentence_end === true || sentence.end_time !== null,
          prefetch: sentence.prefetch === true,
          confidence: numberOr(sentence.confidence, 0),
          start_time: numberOr(sentence.begin_time, 0),
          end_time: numberOr(sentence.end_time, 0),
        });
        return;
      }
      case "task-finished":
        this.taskStarted = false;
        this.taskFinished = true;
        this.events.onTaskFinished?.();
        return;
      case "task-failed": {
        this.taskStarted = false;
        const messageText =
          (typeof header.error_message === "string" && header.error_message) ||
          (typeof message.error_message === "string" && message.error_message) ||
          mockAsrTexts.taskFailed;
        const code = typeof header.error_code === "string" ? header.error_code : undefined;
        this.events.onError?.(new MockAsrError(messageText, code));
        this.disconnect();
        return;
      }
      default:
        return;
    }
  }
}
