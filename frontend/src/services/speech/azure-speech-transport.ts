/**
 * AzureSpeechTransport: one Azure Speech recognition session through the
 * vendor's web client library, fed from the page's 16 kHz PCM.
 *
 * This module and the library are built as their own script chunk
 * ("azure-speech-transport") and loaded only when the service hands out an
 * Azure session, so the main bundle does not carry the library. It imports
 * nothing of the application (the endpoint comes from the transport), so
 * the chunk depends on no module the pages load.
 *
 * Audio is paced to real time with a burst allowance of 2 s: a capture that
 * delivered a backlog (after the page was throttled, say) does not flood the
 * recogniser, and a backlog above 16 s ends the session instead of growing.
 */
import {
  AudioConfig,
  AudioInputStream,
  AudioStreamFormat,
  CancellationReason,
  PhraseListGrammar,
  PropertyId,
  ResultReason,
  SpeechConfig,
  SpeechRecognizer,
  type PushAudioInputStream,
} from "microsoft-cognitiveservices-speech-sdk";

/** The regions the service may grant an Azure session in. */
export const azureSpeechRegions = ["westus2", "westeurope", "northeurope", "swedencentral", "japaneast", "southeastasia"] as const;

export const azureSpeechTexts = {
  invalidAuthorization: "Invalid Azure speech authorization",
  connectionFailed: "Azure speech connection failed or account quota was reached",
  couldNotStart: "Azure speech could not start",
  notPcm: "Speech audio must be 16-bit PCM",
  cannotKeepUp: "Speech connection cannot keep up with audio",
  couldNotSend: "Speech audio could not be sent",
  invalidTokenRefresh: "Invalid speech token refresh",
} as const;

/** 16 kHz × 2 bytes: audio bytes per millisecond. */
export const bytesPerMs = 32;
/** The burst allowance: 2 s of audio. */
export const maxAllowanceBytes = 64_000;
/** The largest backlog: 16 s of audio. */
export const maxPendingBytes = 512_000;
/** How soon a backlog is retried. */
export const drainRetryMs = 20;
/** Final-result keys remembered against duplicates. */
export const maxSeenFinals = 256;

export interface AzureSentence {
  text: string;
  begin_time: number;
  end_time: number | null;
  sentence_end: boolean;
}

export interface AzureSpeechCallbacks {
  started(): void;
  sentence(sentence: AzureSentence): void;
  stopped(): void;
  failed(message: string): void;
}

/** The "direct-speech" fields an Azure session reads. */
export interface AzureDirect {
  token?: unknown;
  region?: unknown;
  language?: unknown;
  phrases?: unknown;
  phrase_weight?: unknown;
  segmentation_silence_ms?: unknown;
}

export interface AzureSpeechOptions {
  /** Socket address the library connects to; null or absent uses the vendor's host of the region. */
  endpoint?: string | null;
  /** Monotonic clock in milliseconds. */
  now?: () => number;
}

/** 100-nanosecond units to milliseconds. */
function ticksToMs(ticks: number): number {
  return ticks / 10_000;
}

export class AzureSpeechTransport {
  readonly stream: PushAudioInputStream;
  readonly recognizer: SpeechRecognizer;
  closed = false;
  finishing = false;
  readonly seenFinals = new Set<string>();
  allowance = maxAllowanceBytes;
  lastWrite: number;
  pending: Uint8Array[] = [];
  pendingBytes = 0;
  drainTimer: ReturnType<typeof setTimeout> | null = null;
  readonly maxPendingBytes = maxPendingBytes;
  inputClosed = false;
  readonly onFailure: (message: string) => void;
  private readonly now: () => number;

  constructor(direct: AzureDirect, callbacks: AzureSpeechCallbacks, options: AzureSpeechOptions = {}) {
    const token = typeof direct.token === "string" ? direct.token : "";
    const region = typeof direct.region === "string" ? direct.region : "";
    if (token === "" || !(azureSpeechRegions as readonly string[]).includes(region)) {
      throw new Error(azureSpeechTexts.invalidAuthorization);
    }
    this.now = options.now ?? (() => performance.now());
    this.lastWrite = this.now();
    this.onFailure = (message) => callbacks.failed(message);

    const config = SpeechConfig.fromAuthorizationToken(token, region);
    const endpoint = options.endpoint ?? null;
    if (endpoint !== null) config.setProperty(PropertyId.SpeechServiceConnection_Endpoint, endpoint);
    config.speechRecognitionLanguage = typeof direct.language === "string" ? direct.language : "";
    const silence = typeof direct.segmentation_silence_ms === "number" ? direct.segmentation_silence_ms : 800;
    config.setProperty(PropertyId.Speech_SegmentationSilenceTimeoutMs, String(silence));

    this.stream = AudioInputStream.createPushStream(AudioStreamFormat.getWaveFormatPCM(16000, 16, 1));
    this.recognizer = new SpeechRecognizer(config, AudioConfig.fromStreamInput(this.stream));
    const phrases = Array.isArray(direct.phrases) ? direct.phrases.filter((p): p is string => typeof p === "string") : [];
    if (phrases.length > 0) {
      const list = PhraseListGrammar.fromRecognizer(this.recognizer);
      for (const phrase of phrases) list.addPhrase(phrase);
      list.setWeight(typeof direct.phrase_weight === "number" ? direct.phrase_weight : 1);
    }

    this.recognizer.sessionStarted = () => {
      if (!this.closed && !this.finishing) callbacks.started();
    };
    this.recognizer.recognizing = (_sender, event) => {
      const result = event.result;
      if (this.closed || !result.text) return;
      callbacks.sentence({ text: result.text, begin_time: ticksToMs(result.offset), end_time: null, sentence_end: false });
    };
    this.recognizer.recognized = (_sender, event) => {
      const result = event.result;
      if (this.closed || result.reason !== ResultReason.RecognizedSpeech || !result.text) return;
      const key = `${result.resultId}:${result.offset}:${result.duration}`;
      if (this.seenFinals.has(key)) return;
      this.seenFinals.add(key);
      if (this.seenFinals.size > maxSeenFinals) {
        const oldest = this.seenFinals.values().next().value;
        if (oldest !== undefined) this.seenFinals.delete(oldest);
      }
      callbacks.sentence({
        text: result.text,
        begin_time: ticksToMs(result.offset),
        end_time: ticksToMs(result.offset + result.duration),
        sentence_end: true,
      });
    };
    this.recognizer.sessionStopped = () => {
      if (!this.closed) callbacks.stopped();
    };
    this.recognizer.canceled = (_sender, event) => {
      if (!this.closed && event.reason === CancellationReason.Error) callbacks.failed(azureSpeechTexts.connectionFailed);
    };
    this.recognizer.startContinuousRecognitionAsync(undefined, () => {
      if (!this.closed) callbacks.failed(azureSpeechTexts.couldNotStart);
    });
  }

  /** Queues 16-bit PCM bytes; throws on an odd byte count or a full backlog. */
  send(pcm: ArrayBufferLike | ArrayBufferView): void {
    if (this.closed || this.finishing) return;
    const bytes = ArrayBuffer.isView(pcm) ? new Uint8Array(pcm.buffer, pcm.byteOffset, pcm.byteLength) : new Uint8Array(pcm);
    if (bytes.byteLength % 2 !== 0) throw new Error(azureSpeechTexts.notPcm);
    if (bytes.byteLength === 0) return;
    if (this.pendingBytes + bytes.byteLength > this.maxPendingBytes) throw new Error(azureSpeechTexts.cannotKeepUp);
    this.pending.push(bytes.slice());
    this.pendingBytes += bytes.byteLength;
    this.drain();
  }

  /** Writes as much of the queue as the budget allows; retries a backlog after 20 ms. */
  drain(): void {
    if (this.drainTimer !== null) clearTimeout(this.drainTimer);
    this.drainTimer = null;
    if (this.closed) return;
    const now = this.now();
    this.allowance = Math.min(maxAllowanceBytes, this.allowance + Math.max(0, now - this.lastWrite) * bytesPerMs);
    this.lastWrite = now;
    while (this.pending.length > 0 && this.allowance >= 2) {
      const head = this.pending[0]!;
      const n = Math.min(head.byteLength, Math.floor(this.allowance / 2) * 2);
      // The push stream keeps what it is given: hand it a buffer of its own.
      this.stream.write(head.slice(0, n).buffer);
      this.allowance -= n;
      this.pendingBytes -= n;
      if (n === head.byteLength) this.pending.shift();
      else this.pending[0] = head.subarray(n);
    }
    if (this.pending.length > 0) {
      this.drainTimer = setTimeout(() => {
        this.drainTimer = null;
        try {
          this.drain();
        } catch {
          this.onFailure(azureSpeechTexts.couldNotSend);
        }
      }, drainRetryMs);
      return;
    }
    if (this.finishing && !this.inputClosed) {
      this.inputClosed = true;
      this.stream.close();
    }
  }

  /** Gives the recogniser a renewed authorization token. */
  renew(token: string): void {
    if (!token) throw new Error(azureSpeechTexts.invalidTokenRefresh);
    if (!this.closed) this.recognizer.authorizationToken = token;
  }

  /** Takes no more audio, writes out the rest and then ends the input; returns the expected drain time in ms. */
  finish(): number {
    if (this.closed || this.finishing) return 0;
    this.finishing = true;
    const expected = Math.ceil(this.pendingBytes / bytesPerMs);
    this.drain();
    return expected;
  }

  /** Stops everything at once (once). */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    if (this.drainTimer !== null) clearTimeout(this.drainTimer);
    this.drainTimer = null;
    this.pending = [];
    this.pendingBytes = 0;
    try {
      if (!this.inputClosed) this.stream.close();
    } catch {
      // Already closed by the library.
    }
    this.inputClosed = true;
    try {
      this.recognizer.close();
    } catch {
      // Closing a recogniser that already ended.
    }
  }
}
