// The speech providers that the recognition control stream can hand a task
// to ("direct-speech"): an ElevenLabs-shaped realtime socket and an
// Azure-shaped recognition socket that the vendor's web library can talk to
// when its endpoint points here. Both hear the audio with the same VAD and
// pocketsphinx recognizer as /asr/stream, and accept only provider tokens
// that the control stream handed out (and renewed).
import { randomBytes } from "node:crypto";
import type { RawData, WebSocket } from "ws";
import { isPlainObject, sendJson } from "../http.js";
import { redact } from "../log.js";
import type { RecordedSocket } from "../recorder.js";
import type { Router } from "../router.js";
import type { Standin } from "../standin.js";
import type { SentenceSet } from "../recognizer/grammar.js";
import type { Recognizer } from "../recognizer/pocketsphinx.js";
import { SegmentCutter, type Segment } from "../recognizer/vad.js";

export type ProviderName = "elevenlabs" | "azure";

interface IssuedToken {
  provider: ProviderName;
  token: string;
  expiresAt: number;
  revoked: boolean;
}

/** Short-lived provider tokens, as the service hands them out over the control stream. */
export class ProviderTokens {
  private tokens = new Map<string, IssuedToken>();

  issue(provider: ProviderName, lifetimeS: number): IssuedToken {
    const token = `${provider === "azure" ? "az" : "el"}_${randomBytes(16).toString("hex")}`;
    const issued = { provider, token, expiresAt: Date.now() + lifetimeS * 1000, revoked: false };
    this.tokens.set(token, issued);
    return issued;
  }

  valid(provider: ProviderName, token: string | null | undefined): boolean {
    const issued = token ? this.tokens.get(token) : undefined;
    return !!issued && issued.provider === provider && !issued.revoked && issued.expiresAt > Date.now();
  }

  /** Revokes every token (a test's "the provider no longer accepts it"). */
  revokeAll(): number {
    let count = 0;
    for (const issued of this.tokens.values()) {
      if (!issued.revoked) count += 1;
      issued.revoked = true;
    }
    return count;
  }

  list(): { provider: ProviderName; token: string; expiresAt: number; revoked: boolean }[] {
    return [...this.tokens.values()].map((t) => ({ ...t, token: redact(t.token) }));
  }

  clear(): void {
    this.tokens.clear();
  }
}

export interface SpeechStreamSettings {
  endSilenceMs: number;
  thresholdDb: number;
  maxScoreGap: number | null;
  partials: number;
}

export interface SpeechStreamHandlers {
  partial(text: string, beginMs: number): void;
  final(text: string, beginMs: number, endMs: number): void;
}

/** Word counts of the partials before a final of `words` words. */
export function partialLengths(words: number, partials: number): number[] {
  const out: number[] = [];
  for (let i = 1; i <= partials; i++) {
    const length = Math.round((words * i) / (partials + 1));
    if (length > 0 && length < words && !out.includes(length)) out.push(length);
  }
  return out;
}

/**
 * Audio in, sentences out: voiced segments are recognised one after another
 * (in order), each sentence as word-prefix partials and then its final.
 */
export class SpeechStream {
  private readonly cutter: SegmentCutter;
  private chain: Promise<void> = Promise.resolve();
  private stopped = false;
  finals = 0;

  constructor(
    private readonly recognizer: Recognizer,
    private readonly set: SentenceSet,
    private readonly settings: SpeechStreamSettings,
    private readonly handlers: SpeechStreamHandlers,
    private readonly record: RecordedSocket,
    private readonly onError: (error: Error) => void,
  ) {
    this.cutter = new SegmentCutter({ endSilenceMs: settings.endSilenceMs, thresholdDb: settings.thresholdDb });
  }

  /** Samples heard so far. */
  get position(): number {
    return this.cutter.position;
  }

  push(pcm: Buffer): void {
    if (this.stopped) return;
    for (const segment of this.cutter.push(pcm)) this.enqueue(segment);
  }

  /** Recognises the speech still open; resolves once every segment so far is done. */
  async flush(): Promise<void> {
    const rest = this.cutter.flush();
    if (rest) this.enqueue(rest);
    await this.chain;
  }

  stop(): void {
    this.stopped = true;
    this.cutter.discard();
  }

  private enqueue(segment: Segment): void {
    const step = this.chain.then(() => this.recognize(segment));
    this.chain = step.catch((error: unknown) => {
      if (!this.stopped) this.onError(error instanceof Error ? error : new Error(String(error)));
    });
  }

  private async recognize(segment: Segment): Promise<void> {
    if (this.stopped) return;
    const started = Date.now();
    const beginMs = Math.round(segment.beginSample / 16);
    const endMs = Math.round(segment.endSample / 16);
    const result = await this.recognizer.recognize(segment.pcm, this.set, this.settings.maxScoreGap);
    this.record.recognitions.push({
      beginMs,
      endMs,
      sentences: result.sentences.map((s) => s.text),
      elapsedMs: Date.now() - started,
      gap: result.gap,
      rejected: result.rejected,
    });
    for (const sentence of result.sentences) {
      if (this.stopped) return;
      const begin = beginMs + sentence.beginMs;
      const end = Math.max(begin, Math.min(endMs, beginMs + sentence.endMs));
      const words = sentence.text.split(/\s+/);
      for (const length of partialLengths(words.length, this.settings.partials)) {
        this.handlers.partial(words.slice(0, length).join(" "), begin);
      }
      this.handlers.final(sentence.text, begin, end);
      this.finals += 1;
    }
  }
}

/** What the provider sockets need from the recognition stream's state. */
export interface ProviderContext {
  standin: Standin;
  recognizer: Recognizer;
  tokens: ProviderTokens;
  /** The recognizer's settings and sentence set at connection time. */
  streamSettings(): { set: SentenceSet; thresholdDb: number; maxScoreGap: number | null; partials: number };
}

function rawBytes(data: RawData): Buffer {
  return Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as ArrayBuffer);
}

// ---- ElevenLabs-shaped realtime speech-to-text

export const elevenLabsRealtimePath = "/v1/speech-to-text/realtime";

class ElevenLabsSession {
  private stream: SpeechStream | null = null;
  private closed = false;
  private committing: Promise<void> = Promise.resolve();

  constructor(
    private readonly context: ProviderContext,
    private readonly ws: WebSocket,
    private readonly record: RecordedSocket,
    url: URL,
  ) {
    ws.on("close", () => this.stop());
    ws.on("error", () => this.stop());
    const token = url.searchParams.get("token");
    if (!context.tokens.valid("elevenlabs", token)) {
      this.sendFrame({ message_type: "auth_error", error: "Invalid or expired token" });
      this.closed = true;
      ws.close(1008, "auth_error");
      return;
    }
    const problem =
      url.searchParams.get("audio_format") !== "pcm_16000"
        ? "audio_format must be pcm_16000"
        : url.searchParams.get("model_id") !== "scribe_v2_realtime"
          ? "unknown model_id"
          : null;
    if (problem) {
      this.sendFrame({ message_type: "input_error", error: problem });
      this.closed = true;
      ws.close(1008, "input_error");
      return;
    }
    const silence = Number(url.searchParams.get("vad_silence_threshold_secs") ?? "1");
    const settings = context.streamSettings();
    this.stream = new SpeechStream(
      context.recognizer,
      settings.set,
      { endSilenceMs: Number.isFinite(silence) ? Math.min(10000, Math.max(200, silence * 1000)) : 1000, ...settings },
      {
        partial: (text) => this.sendFrame({ message_type: "partial_transcript", text }),
        final: (text) => this.sendFrame({ message_type: "committed_transcript", text }),
      },
      record,
      (error) => this.fail(error),
    );
    ws.on("message", (data, isBinary) => this.onMessage(rawBytes(data), isBinary));
    this.sendFrame({
      message_type: "session_started",
      session_id: randomBytes(8).toString("hex"),
      config: { sample_rate: 16000, audio_format: "pcm_16000", language_code: url.searchParams.get("language_code") ?? "" },
    });
  }

  private sendFrame(frame: Record<string, unknown>): void {
    if (this.closed) return;
    const text = JSON.stringify(frame);
    this.context.standin.recorder.addFrame(this.record, { dir: "out", type: "text", data: frame, bytes: Buffer.byteLength(text) });
    this.ws.send(text);
  }

  private onMessage(bytes: Buffer, isBinary: boolean): void {
    if (isBinary) {
      this.context.standin.recorder.addFrame(this.record, { dir: "in", type: "binary", bytes: bytes.length });
      this.sendFrame({ message_type: "input_error", error: "audio must be sent as input_audio_chunk messages" });
      return;
    }
    let frame: unknown;
    try {
      frame = JSON.parse(bytes.toString("utf8"));
    } catch {
      frame = undefined;
    }
    const audio = isPlainObject(frame) && typeof frame.audio_base_64 === "string" ? Buffer.from(frame.audio_base_64, "base64") : null;
    // Recorded with the audio's size instead of its Base64 text.
    const recorded = isPlainObject(frame) ? { ...frame, audio_base_64: audio ? `(${audio.length} bytes)` : frame.audio_base_64 } : bytes.toString("utf8");
    this.context.standin.recorder.addFrame(this.record, { dir: "in", type: "text", data: recorded, bytes: bytes.length });
    if (audio) this.record.audioBytes += audio.length;
    if (!isPlainObject(frame) || frame.message_type !== "input_audio_chunk" || audio === null) {
      this.sendFrame({ message_type: "input_error", error: "expected an input_audio_chunk message" });
      return;
    }
    if (frame.sample_rate !== 16000 || audio.length % 2 !== 0) {
      this.sendFrame({ message_type: "input_error", error: "audio must be 16 kHz 16-bit PCM" });
      return;
    }
    this.stream?.push(audio);
    if (frame.commit === true) this.commit();
  }

  /** A manual commit: what is still open is recognised and committed (an empty commit when nothing was said). */
  private commit(): void {
    const stream = this.stream;
    if (!stream) return;
    this.committing = this.committing.then(async () => {
      const before = stream.finals;
      await stream.flush();
      if (stream.finals === before) this.sendFrame({ message_type: "committed_transcript", text: "" });
    });
  }

  private fail(error: Error): void {
    this.context.standin.logger.warn(`elevenlabs #${this.record.id}: ${error.message}`);
    this.sendFrame({ message_type: "transcriber_error", error: error.message });
    this.stop();
    this.ws.close(1011, "transcriber_error");
  }

  private stop(): void {
    this.closed = true;
    this.stream?.stop();
  }
}

// ---- Azure-shaped recognition socket

export const azureSpeechPath = "/speech/recognition/conversation/cognitiveservices/v1";

interface AzureMessage {
  headers: Map<string, string>;
  body: Buffer;
}

/** Parses "Name: value" lines up to a blank line. */
function parseHeaderBlock(text: string): Map<string, string> {
  const headers = new Map<string, string>();
  for (const line of text.split("\r\n")) {
    const colon = line.indexOf(":");
    if (colon > 0) headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim());
  }
  return headers;
}

/** A text message: headers, a blank line, the body. Binary: a 2-byte big-endian header length, the headers, the body. */
export function parseAzureMessage(bytes: Buffer, isBinary: boolean): AzureMessage | null {
  if (isBinary) {
    if (bytes.length < 2) return null;
    const length = bytes.readUInt16BE(0);
    if (bytes.length < 2 + length) return null;
    return { headers: parseHeaderBlock(bytes.toString("utf8", 2, 2 + length)), body: bytes.subarray(2 + length) };
  }
  const text = bytes.toString("utf8");
  const split = text.indexOf("\r\n\r\n");
  if (split < 0) return { headers: parseHeaderBlock(text), body: Buffer.alloc(0) };
  return { headers: parseHeaderBlock(text.slice(0, split)), body: Buffer.from(text.slice(split + 4), "utf8") };
}

/** 100-nanosecond units, the vendor's time unit. */
function ticks(ms: number): number {
  return Math.round(ms * 10_000);
}

/** The provider token of a connection: an `Authorization` (Bearer) query value or header. */
function azureToken(url: URL, headers: Record<string, string>): string | null {
  for (const [key, value] of url.searchParams) {
    if (key.toLowerCase() === "authorization") return value.replace(/^Bearer\s+/i, "");
  }
  const header = headers.authorization;
  return header ? header.replace(/^Bearer\s+/i, "") : null;
}

class AzureSession {
  private stream: SpeechStream | null = null;
  private requestId = "";
  private turnOpen = false;
  private audioStarted = false;
  private ended = false;
  private closed = false;
  private wavHeaderChecked = false;
  /** Where in the stream the current phrase began, for the hypotheses' offsets. */
  private readonly settings: ReturnType<ProviderContext["streamSettings"]>;
  private endSilenceMs: number;

  constructor(
    private readonly context: ProviderContext,
    private readonly ws: WebSocket,
    private readonly record: RecordedSocket,
    url: URL,
    headers: Record<string, string>,
  ) {
    this.settings = context.streamSettings();
    this.endSilenceMs = 800;
    ws.on("close", () => this.stop());
    ws.on("error", () => this.stop());
    if (!context.tokens.valid("azure", azureToken(url, headers))) {
      this.closed = true;
      // The vendor's service refuses a bad token with a policy close.
      ws.close(1008, "Authentication failed: invalid or expired token");
      return;
    }
    ws.on("message", (data, isBinary) => this.onMessage(rawBytes(data), isBinary));
  }

  private send(path: string, body: Record<string, unknown>): void {
    if (this.closed) return;
    const text = [
      `Path: ${path}`,
      `X-RequestId: ${this.requestId}`,
      `X-Timestamp: ${new Date().toISOString()}`,
      "Content-Type: application/json; charset=utf-8",
      "",
      JSON.stringify(body),
    ].join("\r\n");
    this.context.standin.recorder.addFrame(this.record, { dir: "out", type: "text", data: { path, ...body }, bytes: Buffer.byteLength(text) });
    this.ws.send(text);
  }

  private onMessage(bytes: Buffer, isBinary: boolean): void {
    const message = parseAzureMessage(bytes, isBinary);
    const path = message?.headers.get("path")?.toLowerCase() ?? "";
    if (isBinary) {
      this.context.standin.recorder.addFrame(this.record, { dir: "in", type: "binary", bytes: message?.body.length ?? bytes.length });
    } else {
      let body: unknown = message?.body.toString("utf8") ?? "";
      try {
        body = JSON.parse(body as string);
      } catch {
        // Kept as text.
      }
      this.context.standin.recorder.addFrame(this.record, { dir: "in", type: "text", data: { path, body }, bytes: bytes.length });
    }
    if (!message) return;
    const requestId = message.headers.get("x-requestid");
    if (path === "speech.config" || path === "speech.context") {
      if (path === "speech.context" && !isBinary) this.readContext(message.body);
      return;
    }
    if (path !== "audio") return; // telemetry and the like: recorded only
    if (requestId && requestId !== this.requestId) this.startTurn(requestId);
    if (message.body.length === 0) {
      if (this.audioStarted) void this.endTurn();
      return;
    }
    this.audioStarted = true;
    let pcm = message.body;
    if (!this.wavHeaderChecked) {
      this.wavHeaderChecked = true;
      if (pcm.length >= 44 && pcm.toString("ascii", 0, 4) === "RIFF") pcm = pcm.subarray(44);
    }
    this.stream?.push(pcm);
  }

  /** Reads the segmentation silence the page asked for (kept when absent). */
  private readContext(body: Buffer): void {
    try {
      const context = JSON.parse(body.toString("utf8")) as Record<string, unknown>;
      const silence = (context as { phraseDetection?: { conversation?: { segmentation?: { segmentationSilenceTimeoutMs?: unknown } } } })
        .phraseDetection?.conversation?.segmentation?.segmentationSilenceTimeoutMs;
      if (typeof silence === "number" && silence > 0) this.endSilenceMs = silence;
    } catch {
      // Not JSON: nothing to read.
    }
  }

  private startTurn(requestId: string): void {
    this.stream?.stop();
    this.requestId = requestId;
    this.turnOpen = true;
    this.audioStarted = false;
    this.ended = false;
    this.wavHeaderChecked = false;
    this.stream = new SpeechStream(
      this.context.recognizer,
      this.settings.set,
      { ...this.settings, endSilenceMs: Math.min(10000, Math.max(200, this.endSilenceMs)) },
      {
        partial: (text, beginMs) => this.send("speech.hypothesis", { Text: text, Offset: ticks(beginMs), Duration: ticks(200) }),
        final: (text, beginMs, endMs) =>
          this.send("speech.phrase", {
            RecognitionStatus: "Success",
            DisplayText: text,
            Offset: ticks(beginMs),
            Duration: ticks(Math.max(1, endMs - beginMs)),
          }),
      },
      this.record,
      (error) => {
        this.context.standin.logger.warn(`azure #${this.record.id}: ${error.message}`);
        this.closed = true;
        this.ws.close(1011, "recognition failed");
      },
    );
    this.send("turn.start", { context: { serviceTag: randomBytes(8).toString("hex") } });
    this.send("speech.startDetected", { Offset: 0 });
  }

  /** The end of the audio: the rest is recognised, then the turn ends. */
  private async endTurn(): Promise<void> {
    if (this.ended || !this.turnOpen) return;
    this.ended = true;
    const stream = this.stream;
    await stream?.flush();
    if (this.closed || stream !== this.stream) return;
    this.send("speech.endDetected", { Offset: ticks((stream?.position ?? 0) / 16) });
    this.turnOpen = false;
    this.send("turn.end", {});
  }

  private stop(): void {
    this.closed = true;
    this.stream?.stop();
  }
}

export function installProviderSockets(context: ProviderContext, routes: Router, control: Router): void {
  routes.socket(elevenLabsRealtimePath, {
    accept: () => null,
    connect(ws, { url, record }) {
      new ElevenLabsSession(context, ws, record, url);
    },
  });
  routes.socket(azureSpeechPath, {
    accept: () => null,
    connect(ws, { url, record }) {
      new AzureSession(context, ws, record, url, record.headers);
    },
  });

  control.get("/speech/tokens", ({ res }) => sendJson(res, 200, { tokens: context.tokens.list() }));
  control.post("/speech/tokens/revoke", ({ res }) => sendJson(res, 200, { revoked: context.tokens.revokeAll() }));
}
