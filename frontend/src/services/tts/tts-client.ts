/**
 * TtsWebSocketClient: the service's speech-synthesis stream `/tts/stream`.
 * It speaks the control-task envelope of the recognition stream in two ways:
 * one-shot synthesis of a whole text (`synthesize`) and streamed synthesis
 * fed while an answer streams in (`startStreaming`, `streamChunk`,
 * `sendFinishTask`). MP3 segments go to an attached `StreamingAudioPlayer`.
 *
 * The speaking speed is the player's rate; the service always gets rate 1.
 *
 * A streamed task the service refuses for quota or rate, or whose socket is
 * cut before the task finished, is resumed: all the text sent to it and the
 * text streamed meanwhile go out again in a new task (on a new socket), a few
 * times at growing delays, so no part of the answer is skipped. The
 * stream does not say which text an audio segment speaks, and the service
 * speaks whole sentences, so a refusal may cut off audio of text sent long
 * before; the resumed task therefore repeats what the refused one may
 * already have spoken rather than lose any of it.
 *
 * The stream's address carries the session token, so it is never logged.
 */
import { getAuthToken } from "@/services/auth-token-store";
import { CLIENT_REGION } from "@/services/api-client";
import { speechSocketBaseUrl } from "@/services/speech/speech-url";
import { isRecord } from "@/lib/is-record";
import { controlEventOf } from "@/services/speech/speech-url";
import { StreamingAudioPlayer } from "./streaming-audio-player";
import { connectionTimeoutError, makeTtsInterruptedError, synthesisTimeoutError, ttsFailureTexts } from "./tts-errors";

export const TTS_STREAM_PATH = "/tts/stream";
export const ttsConnectTimeoutMs = 15000;
export const ttsSynthesisTimeoutMs = 30000;
export const ttsFinalizeDelayMs = 300;
/** Delays before a refused streamed task is started again; one entry per attempt. */
export const ttsQuotaResumeDelaysMs = [1000, 2000, 4000] as const;

/** `/tts/stream` at the speech socket origin, with the region and (when signed in) the session token. */
export function ttsStreamUrl(apiBaseUrl?: string): string {
  const query = new URLSearchParams();
  query.set("client_region", CLIENT_REGION);
  const token = getAuthToken();
  if (token) query.set("token", token);
  return `${speechSocketBaseUrl(apiBaseUrl)}${TTS_STREAM_PATH}?${query.toString()}`;
}

export interface TtsConfig {
  model: string;
  voice: string;
  format: string;
  sample_rate: number;
  speed: number;
  pitch: number;
  volume: number;
  text_type: string;
}

export const defaultTtsConfig: TtsConfig = {
  model: "azure-neural",
  voice: "",
  format: "mp3",
  sample_rate: 22050,
  speed: 1,
  pitch: 1,
  volume: 50,
  text_type: "PlainText",
};

export interface TtsClientOptions extends Partial<TtsConfig> {
  /** Builds the socket (tests pass a fake); the browser's WebSocket by default. */
  createSocket?: (url: string) => WebSocket;
}

export interface TtsEvents {
  onOpen?: () => void;
  onClose?: (event?: CloseEvent) => void;
  onError?: (error: Error) => void;
  onAudio?: (bytes: Uint8Array) => void;
  onTaskStarted?: () => void;
  onTaskFinished?: () => void;
  onComplete?: () => void;
}
type TtsEventName = keyof TtsEvents;

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

/** Whether a task failure is the service's quota or rate refusal. */
export function isQuotaRefusal(code: unknown, message: unknown): boolean {
  const text = `${typeof code === "string" || typeof code === "number" ? code : ""} ${typeof message === "string" ? message : ""}`;
  return /quota|rate.?limit|ratequota|throttl|too many requests|\b429\b/i.test(text);
}

function decodeBase64(text: unknown): Uint8Array {
  if (typeof text !== "string") return new Uint8Array(0);
  try {
    const binary = atob(text);
    const out = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
    return out;
  } catch {
    return new Uint8Array(0);
  }
}

function joinSegments(segments: Uint8Array[]): Uint8Array {
  const total = segments.reduce((sum, s) => sum + s.byteLength, 0);
  const out = new Uint8Array(total);
  let offset = 0;
  for (const s of segments) {
    out.set(s, offset);
    offset += s.byteLength;
  }
  return out;
}

const pick = <T>(value: T | undefined | null, fallback: T): T => (value === undefined || value === null || value === "" || value === 0 ? fallback : value);

export class TtsWebSocketClient {
  ws: WebSocket | null = null;
  readonly config: TtsConfig;
  readonly events: TtsEvents = {};
  readonly url: string;
  currentAudioChunks: Uint8Array[] = [];
  taskId: string | null = null;
  taskStarted = false;
  audioPlayer: StreamingAudioPlayer | null = null;
  pendingStreamText = "";
  ignoreIncomingAudio = false;
  activeSynthesisCleanup: (() => void) | null = null;
  activeSynthesisReject: ((error: Error) => void) | null = null;
  finalizeTimer: ReturnType<typeof setTimeout> | null = null;
  awaitingStreamDrain = false;

  private readonly createSocket: (url: string) => WebSocket;
  private connectPromise: Promise<void> | null = null;
  /** The current task is streamed synthesis (not `synthesize`). */
  private streamingTask = false;
  /** All text sent to the current streamed task: what a refusal may leave unspoken. */
  private taskText = "";
  /** The caller ended the streamed text. */
  private finishRequested = false;
  /** A streamed task runs whose audio has not all come: a cut socket resumes it. */
  private streamOpen = false;
  private resumeTimer: ReturnType<typeof setTimeout> | null = null;
  private resumeAttempts = 0;
  /** Counts the caller's disconnections and interruptions: a refusal they follow resumes nothing. */
  private stops = 0;

  constructor(url?: string, options: TtsClientOptions = {}) {
    this.url = url ?? ttsStreamUrl();
    const { createSocket, ...config } = options;
    this.createSocket = createSocket ?? ((address) => new WebSocket(address));
    this.config = { ...defaultTtsConfig, ...Object.fromEntries(Object.entries(config).filter(([, v]) => v !== undefined)) };
  }

  on<K extends TtsEventName>(name: K, handler: TtsEvents[K]): void {
    this.events[name] = handler;
  }

  /** A refused or cut streamed task will be started again. */
  get resuming(): boolean {
    return this.resumeTimer !== null;
  }

  get isConnected(): boolean {
    return this.ws?.readyState === SOCKET_OPEN;
  }

  get readyState(): number {
    return this.ws?.readyState ?? 3;
  }

  setAudioPlayer(player: StreamingAudioPlayer | null): void {
    this.audioPlayer = player;
    player?.setPlaybackRate(this.config.speed || 1);
  }

  generateTaskId(): string {
    return `task-${Date.now()}-${Math.random().toString(36).slice(2, 11)}`;
  }

  connect(): Promise<void> {
    if (this.isConnected) return Promise.resolve();
    if (this.connectPromise) return this.connectPromise;
    const promise = new Promise<void>((resolve, reject) => {
      let socket: WebSocket;
      try {
        socket = this.createSocket(this.url);
      } catch {
        reject(new Error(ttsFailureTexts.connectionFailed));
        return;
      }
      socket.binaryType = "arraybuffer";
      this.ws = socket;
      let settled = false;
      const timer = setTimeout(() => {
        if (settled || socket.readyState !== SOCKET_CONNECTING) return;
        settled = true;
        socket.close();
        if (this.ws === socket) this.ws = null;
        reject(connectionTimeoutError());
      }, ttsConnectTimeoutMs);
      socket.onopen = () => {
        if (this.ws !== socket) return;
        clearTimeout(timer);
        this.events.onOpen?.();
        if (!settled) {
          settled = true;
          resolve();
        }
      };
      socket.onerror = () => {
        if (this.ws !== socket) return;
        clearTimeout(timer);
        const error = new Error(ttsFailureTexts.connectionFailed);
        this.events.onError?.(error);
        if (!settled) {
          settled = true;
          reject(error);
        }
      };
      socket.onclose = (event) => {
        clearTimeout(timer);
        if (this.ws !== socket) return;
        this.ws = null;
        this.connectPromise = null;
        this.taskStarted = false;
        // Cut before its task finished: the streamed text goes out again, as after a refusal.
        if (this.streamOpen && !this.resuming) this.scheduleResume(this.taskText + this.pendingStreamText);
        this.events.onClose?.(event);
        if (!settled) {
          settled = true;
          reject(new Error(ttsFailureTexts.connectionFailed));
        }
      };
      socket.onmessage = (event) => {
        if (this.ws !== socket) return;
        void this.handleMessage(event.data);
      };
    });
    this.connectPromise = promise;
    const clear = () => {
      if (this.connectPromise === promise) this.connectPromise = null;
    };
    promise.then(clear, clear);
    return promise;
  }

  /** One-shot synthesis: the whole audio of `text` as one byte array. */
  synthesize(text: string): Promise<Uint8Array> {
    if (!this.isConnected) return Promise.reject(new Error(ttsFailureTexts.notConnected));
    if (!text || text.trim() === "") return Promise.reject(new Error(ttsFailureTexts.emptyText));
    this.cancelActiveSynthesis();
    this.cancelFinalize();
    this.cancelResume();
    this.ignoreIncomingAudio = false;
    this.currentAudioChunks = [];
    this.streamingTask = false;
    this.streamOpen = false;

    return new Promise<Uint8Array>((resolve, reject) => {
      const saved = { onTaskStarted: this.events.onTaskStarted, onComplete: this.events.onComplete, onError: this.events.onError };
      let done = false;
      const timer = setTimeout(() => {
        // The caller gives up on this task; later syntheses report through the handlers again.
        finish();
        reject(synthesisTimeoutError());
      }, ttsSynthesisTimeoutMs);
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        this.events.onTaskStarted = saved.onTaskStarted;
        this.events.onComplete = saved.onComplete;
        this.events.onError = saved.onError;
        if (this.activeSynthesisCleanup === finish) {
          this.activeSynthesisCleanup = null;
          this.activeSynthesisReject = null;
        }
      };
      this.activeSynthesisCleanup = finish;
      this.activeSynthesisReject = (error) => {
        finish();
        reject(error);
      };
      const sendText = () => {
        this.sendCommand("continue-task", { input: { text } });
        this.sendCommand("finish-task", { input: {} });
      };
      this.events.onTaskStarted = sendText;
      this.events.onComplete = () => {
        const audio = joinSegments(this.currentAudioChunks);
        finish();
        this.scheduleFinalizeStream();
        resolve(audio);
      };
      this.events.onError = (error) => {
        finish();
        this.scheduleFinalizeStream();
        reject(error);
      };
      if (this.taskStarted) sendText();
      else this.sendRunTask();
    });
  }

  /** Connects when needed and starts a task for streamed text. */
  async startStreaming(): Promise<void> {
    await this.connect();
    this.ignoreIncomingAudio = false;
    this.pendingStreamText = "";
    this.taskText = "";
    this.finishRequested = false;
    this.resumeAttempts = 0;
    this.cancelResume();
    this.streamingTask = true;
    this.streamOpen = true;
    this.sendRunTask();
  }

  /** Sends the text now while the task runs, else holds it for the task's start. */
  streamChunk(text: string): void {
    if (!text) return;
    if (this.taskStarted && this.isConnected) {
      this.sendCommand("continue-task", { input: { text } });
      this.taskText += text;
    } else {
      this.pendingStreamText += text;
    }
  }

  /** Ends the streamed text. */
  sendFinishTask(): void {
    this.finishRequested = true;
    if (this.taskStarted) this.sendCommand("finish-task", { input: {} });
  }

  /** Stops playback and the current task at once. */
  interruptCurrentTask(): void {
    this.stops += 1;
    this.streamOpen = false;
    this.cancelFinalize();
    this.cancelResume();
    this.ignoreIncomingAudio = true;
    this.pendingStreamText = "";
    this.taskText = "";
    this.currentAudioChunks = [];
    this.audioPlayer?.stopAudio();
    this.cancelActiveSynthesis();
    if (this.taskStarted) this.sendCommand("finish-task", { input: {} });
  }

  disconnect(options: { stopAudio?: boolean } = {}): void {
    this.stops += 1;
    this.streamOpen = false;
    this.closeSocket(options.stopAudio ?? true);
    this.pendingStreamText = "";
    this.taskText = "";
    this.cancelResume();
  }

  stop(): void {
    this.disconnect();
  }

  /** Ends the player's media stream 300 ms after the last audio segment. */
  scheduleFinalizeStream(): void {
    this.cancelFinalize();
    this.awaitingStreamDrain = true;
    this.finalizeTimer = setTimeout(() => {
      this.finalizeTimer = null;
      this.awaitingStreamDrain = false;
      this.audioPlayer?.finalizeStream();
    }, ttsFinalizeDelayMs);
  }

  // ---- internals

  private closeSocket(stopAudio: boolean): void {
    if (this.taskStarted) this.sendCommand("finish-task", { input: {} });
    const socket = this.ws;
    this.ws = null;
    this.connectPromise = null;
    if (socket) {
      try {
        socket.close();
      } catch {
        // Already closed.
      }
    }
    if (stopAudio) this.audioPlayer?.stopAudio();
    this.currentAudioChunks = [];
    this.taskStarted = false;
    this.cancelFinalize();
    this.ignoreIncomingAudio = false;
    this.cancelActiveSynthesis();
  }

  private cancelFinalize(): void {
    if (this.finalizeTimer) clearTimeout(this.finalizeTimer);
    this.finalizeTimer = null;
    this.awaitingStreamDrain = false;
  }

  private cancelResume(): void {
    if (this.resumeTimer) clearTimeout(this.resumeTimer);
    this.resumeTimer = null;
  }

  private cancelActiveSynthesis(): void {
    const reject = this.activeSynthesisReject;
    if (reject) reject(makeTtsInterruptedError());
  }

  private sendRunTask(): void {
    this.taskId = this.generateTaskId();
    const c = this.config;
    const sent = this.sendCommand("run-task", {
      task_group: "audio",
      task: "tts",
      function: "SpeechSynthesizer",
      model: pick(c.model, defaultTtsConfig.model),
      parameters: {
        text_type: pick(c.text_type, defaultTtsConfig.text_type),
        voice: c.voice ?? "",
        format: pick(c.format, defaultTtsConfig.format),
        sample_rate: pick(c.sample_rate, defaultTtsConfig.sample_rate),
        volume: pick(c.volume, defaultTtsConfig.volume),
        rate: 1,
        pitch: pick(c.pitch, defaultTtsConfig.pitch),
      },
      input: {},
    });
    if (!sent.ok) this.events.onError?.(new Error(ttsFailureTexts.sendFailed + sent.reason));
  }

  private sendCommand(action: "run-task" | "continue-task" | "finish-task", payload: Record<string, unknown>): { ok: boolean; reason: string } {
    const socket = this.ws;
    if (!socket || socket.readyState !== SOCKET_OPEN) return { ok: false, reason: ttsFailureTexts.notConnected };
    if (action !== "run-task" && !this.taskStarted) return { ok: false, reason: "no task runs" };
    try {
      socket.send(JSON.stringify({ header: { action, task_id: this.taskId, streaming: "duplex" }, payload }));
      return { ok: true, reason: "" };
    } catch (error) {
      return { ok: false, reason: error instanceof Error ? error.message : String(error) };
    }
  }

  private async handleMessage(data: unknown): Promise<void> {
    if (typeof data !== "string") {
      if (this.ignoreIncomingAudio) return;
      const bytes =
        data instanceof ArrayBuffer
          ? new Uint8Array(data)
          : typeof Blob !== "undefined" && data instanceof Blob
            ? new Uint8Array(await data.arrayBuffer())
            : ArrayBuffer.isView(data)
              ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
              : null;
      if (!bytes || this.ignoreIncomingAudio) return;
      this.receiveAudio(bytes, true);
      return;
    }
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      this.events.onError?.(new Error(ttsFailureTexts.parseFailed));
      return;
    }
    if (!isRecord(message)) return;
    const event = controlEventOf(message);
    if (event === "task-started") {
      this.taskStarted = true;
      this.events.onTaskStarted?.();
      if (this.pendingStreamText) {
        const text = this.pendingStreamText;
        this.pendingStreamText = "";
        this.sendCommand("continue-task", { input: { text } });
        this.taskText += text;
      }
      if (this.streamingTask && this.finishRequested) this.sendCommand("finish-task", { input: {} });
      return;
    }
    if (event === "task-finished") {
      this.taskStarted = false;
      this.streamOpen = false;
      this.ignoreIncomingAudio = false;
      this.taskText = "";
      const player = this.audioPlayer;
      if (player && !player.canStream(this.config.format) && this.currentAudioChunks.length > 0) {
        const audio = joinSegments(this.currentAudioChunks);
        player.playCompleteAudio(audio, this.config.format).catch((error: unknown) => {
          this.events.onError?.(error instanceof Error ? error : new Error(String(error)));
        });
      }
      this.events.onTaskFinished?.();
      this.events.onComplete?.();
      this.currentAudioChunks = [];
      return;
    }
    if (event === "task-failed") {
      this.taskStarted = false;
      const header = isRecord(message.header) ? message.header : {};
      const text =
        (typeof header.error_message === "string" && header.error_message) ||
        (typeof header.error_code === "string" && header.error_code) ||
        ttsFailureTexts.taskFailed;
      const refusal = this.streamingTask && isQuotaRefusal(header.error_code, header.error_message);
      if (!refusal) this.streamOpen = false;
      const resend = refusal ? this.taskText + this.pendingStreamText : "";
      const stops = this.stops;
      this.events.onError?.(new Error(text));
      this.closeSocket(false);
      // A handler that stopped the client (a new answer, the switch turned off) wants no resumption.
      if (refusal && this.stops === stops) this.scheduleResume(resend);
      return;
    }
    if (event === "result-generated") return;
    if ("error" in message && message.error !== undefined && message.error !== null) {
      this.events.onError?.(new Error(typeof message.error === "string" ? message.error : JSON.stringify(message.error)));
      return;
    }
    if ("audio" in message) {
      if (this.ignoreIncomingAudio) return;
      this.receiveAudio(decodeBase64(message.audio), false);
      return;
    }
    if (message.done === true) {
      this.events.onComplete?.();
      this.currentAudioChunks = [];
    }
  }

  private receiveAudio(bytes: Uint8Array, play: boolean): void {
    if (this.finalizeTimer) this.scheduleFinalizeStream();
    this.currentAudioChunks.push(bytes);
    this.events.onAudio?.(bytes);
    const player = this.audioPlayer;
    if (play && player && player.canStream("mp3") && bytes.byteLength > 0) {
      player.playAudio(bytes, this.config.format).catch((error: unknown) => console.warn("audio segment playback failed", error instanceof Error ? error.message : error));
    }
  }

  /** Starts the refused streamed task again with all of its text. */
  private scheduleResume(text: string): void {
    const delay = ttsQuotaResumeDelaysMs[this.resumeAttempts];
    if (delay === undefined) {
      this.streamOpen = false;
      return;
    }
    this.resumeAttempts += 1;
    const finishRequested = this.finishRequested;
    // The new task counts its text afresh: it starts with all of this.
    this.taskText = "";
    this.pendingStreamText = text;
    this.resumeTimer = setTimeout(() => {
      this.resumeTimer = null;
      this.streamingTask = true;
      this.streamOpen = true;
      this.finishRequested = finishRequested || this.finishRequested;
      this.connect()
        .then(() => {
          this.ignoreIncomingAudio = false;
          this.sendRunTask();
        })
        .catch((error: unknown) => console.warn("speech synthesis could not resume", error instanceof Error ? error.message : error));
    }, delay);
  }
}
