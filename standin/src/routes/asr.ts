// /asr/stream: the recognition control stream. The page starts a task with
// "run-task", streams 16 kHz mono s16le PCM as binary frames and ends it with
// "finish-task"; the stand-in cuts the audio into voiced segments, recognises
// each against the expected sentences and answers with "result-generated"
// partials and finals. Control endpoints live under /__control/asr/*.
import type { WebSocket, RawData } from "ws";
import { ErrorCode, HttpError, isPlainObject, sendJson, delay } from "../http.js";
import { redact } from "../log.js";
import type { RecordedSocket } from "../recorder.js";
import { jsonObject, type RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import { UnknownWordsError, type SentenceSet } from "../recognizer/grammar.js";
import { defaultMaxScoreGap, Recognizer } from "../recognizer/pocketsphinx.js";
import { defaultSentences } from "../recognizer/sentences.js";
import { SegmentCutter, type Segment } from "../recognizer/vad.js";
import { parseFault, type AsrFault, type FaultPoint } from "./asr-faults.js";
import { notLoggedInMessage } from "./user.js";
import { installProviderSockets, partialLengths, ProviderTokens, type ProviderName } from "./speech-providers.js";

export interface AsrConfig {
  /** The sentences the recognizer expects; the final text is the sentence as written here. */
  sentences: string[];
  /** "continuous": task-started carries audio_stream_mode "continuous" and finish-task flushes
   *  the speech still open; "plain": no audio_stream_mode, finish-task drops open speech. */
  mode: "continuous" | "plain";
  /** Partial results sent before each final. */
  partials: number;
  /** Mark the last partial of each sentence as prefetch. */
  prefetch: boolean;
  /** Send each sentence's final. Off: the whole sentence ends as one more partial and no final
   *  follows, as for a question that is still being asked. */
  finals: boolean;
  /** Number the sentences of a task with `index`. */
  sentenceIndex: boolean;
  /** Send a heartbeat sentence this often while a task runs (0: never). */
  heartbeatMs: number;
  /** Where outgoing events carry their name: in `header.event` or as a top-level `event`. */
  eventPlacement: "header" | "top";
  /** Voiced-frame level in dB below full scale. */
  vadThresholdDb: number;
  /** Refuse connections without a live session token. */
  requireToken: boolean;
  /** A grammar match whose score trails the free phone loop by more than this per 10 ms of
   *  speech is taken for other speech; null turns the check off. */
  maxScoreGap: number | null;
  /** Hand every task to a speech provider ("direct-speech") instead of recognising it here.
   *  `provider` "elevenlabs" or "azure" gets a token issued here (and renewed on "refresh-token");
   *  the other fields go into the instruction as given and override what the stand-in fills in
   *  (`token: ""`, another `provider` or `region`, `expires_in` … test the page's checks). */
  direct: DirectSettings | null;
}

export interface DirectSettings {
  provider?: string;
  [field: string]: unknown;
}

export function defaultAsrConfig(options: { sentences?: string[] } = {}): AsrConfig {
  return {
    sentences: [...(options.sentences ?? defaultSentences)],
    mode: "continuous",
    partials: 2,
    prefetch: false,
    finals: true,
    sentenceIndex: true,
    heartbeatMs: 0,
    eventPlacement: "header",
    vadThresholdDb: -40,
    requireToken: true,
    maxScoreGap: defaultMaxScoreGap,
    direct: null,
  };
}

const minSilenceMs = 200;
const maxSilenceMs = 10000;

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}

/** Applies a partial update to a config; the sentence set is checked against the dictionary. */
function updateConfig(config: AsrConfig, patch: Record<string, unknown>): AsrConfig {
  const next = { ...config };
  for (const [key, value] of Object.entries(patch)) {
    switch (key) {
      case "sentences":
        if (!Array.isArray(value) || !value.every((s) => typeof s === "string")) throw bad("sentences must be a list of texts");
        next.sentences = value as string[];
        break;
      case "mode":
        if (value !== "continuous" && value !== "plain") throw bad('mode must be "continuous" or "plain"');
        next.mode = value;
        break;
      case "eventPlacement":
        if (value !== "header" && value !== "top") throw bad('eventPlacement must be "header" or "top"');
        next.eventPlacement = value;
        break;
      case "partials":
      case "heartbeatMs":
        if (!Number.isInteger(value) || (value as number) < 0) throw bad(`${key} must be a whole number`);
        next[key] = value as number;
        break;
      case "maxScoreGap":
        if (value !== null && (typeof value !== "number" || !(value > 0))) throw bad("maxScoreGap must be a positive number or null");
        next.maxScoreGap = value;
        break;
      case "vadThresholdDb":
        if (typeof value !== "number" || !(value < 0 && value > -100)) throw bad("vadThresholdDb must lie between -100 and 0");
        next.vadThresholdDb = value;
        break;
      case "direct":
        if (value !== null && !isPlainObject(value)) throw bad("direct must be an object or null");
        next.direct = value === null ? null : { ...(value as Record<string, unknown>) };
        break;
      case "prefetch":
      case "finals":
      case "sentenceIndex":
      case "requireToken":
        if (typeof value !== "boolean") throw bad(`${key} must be a boolean`);
        next[key] = value;
        break;
      default:
        throw bad(`unknown setting ${key}`);
    }
  }
  return next;
}

interface Task {
  id: string;
  mode: AsrConfig["mode"];
  set: SentenceSet;
  cutter: SegmentCutter;
  chain: Promise<void>;
  index: number;
  finals: number;
  audioFrames: number;
  /** "task-started" went out: audio counts from here on. */
  started: boolean;
  finishing: boolean;
  heartbeat: NodeJS.Timeout | null;
}

class AsrStreamState {
  config: AsrConfig;
  sets = new Map<string, SentenceSet>();
  readonly tokens = new ProviderTokens();

  constructor(
    readonly standin: Standin,
    readonly recognizer: Recognizer,
  ) {
    this.config = defaultAsrConfig(standin.options);
  }

  reset(): void {
    this.config = defaultAsrConfig(this.standin.options);
    this.tokens.clear();
  }

  sentenceSet(texts: readonly string[]): SentenceSet {
    const key = JSON.stringify(texts);
    let set = this.sets.get(key);
    if (!set) {
      set = this.recognizer.sentenceSet(texts);
      this.sets.set(key, set);
    }
    return set;
  }
}

class AsrSession {
  private task: Task | null = null;
  private directSession: { provider: "azure"; region: string; lifetime: number } | null = null;
  private silenced = false;
  private closed = false;
  private readonly config: AsrConfig;

  constructor(
    private readonly state: AsrStreamState,
    private readonly ws: WebSocket,
    private readonly record: RecordedSocket,
    private readonly fault: AsrFault | null,
  ) {
    this.config = { ...state.config };
    ws.on("message", (data, isBinary) => this.onMessage(data, isBinary));
    ws.on("close", () => this.onClose());
    ws.on("error", () => this.onClose());
    this.guard(this.faultAt("open"));
  }

  /** Handlers run as promises; a failure is logged and ends the connection, never the process. */
  private guard(work: Promise<unknown>): void {
    work.catch((error: unknown) => {
      this.log.warn(`asr #${this.record.id}: ${error instanceof Error ? error.stack ?? error.message : String(error)}`);
      this.stopTask();
      if (!this.closed) {
        this.closed = true;
        this.ws.close(1011, "internal error");
      }
    });
  }

  private get log() {
    return this.state.standin.logger;
  }

  private send(message: Record<string, unknown>): void {
    if (this.closed || this.silenced) return;
    let out = message;
    if (this.config.eventPlacement === "top" && isPlainObject(message.header) && typeof message.header.event === "string") {
      const { event, ...header } = message.header;
      out = { event, ...message, header };
    }
    this.sendText(JSON.stringify(out), out);
  }

  private sendText(text: string, data: unknown): void {
    if (this.closed) return;
    this.state.standin.recorder.addFrame(this.record, { dir: "out", type: "text", data, bytes: Buffer.byteLength(text) });
    this.ws.send(text);
  }

  private event(event: string, taskId: string, extraHeader: Record<string, unknown> = {}, payload: Record<string, unknown> = {}) {
    this.send({ header: { event, task_id: taskId, ...extraHeader }, payload });
  }

  private taskFailed(taskId: string, message: string, code = "InvalidParameter"): void {
    this.stopTask();
    this.event("task-failed", taskId, { error_code: code, error_message: message });
  }

  /** Runs the connection's fault if it fires here; true when it ended normal handling. */
  private async faultAt(point: FaultPoint, count = 1): Promise<boolean> {
    const fault = this.fault;
    if (!fault || fault.at !== point || this.closed) return false;
    if ((point === "audio" || point === "sentence") && count !== (fault.count || 1)) return false;
    this.record.scripted = `${fault.action} at ${fault.at}`;
    if (fault.delayMs) await delay(fault.delayMs);
    if (this.closed) return true;
    const taskId = this.task?.id ?? "";
    switch (fault.action) {
      case "silence":
        this.stopTask();
        this.silenced = true;
        return true;
      case "task-failed":
        this.taskFailed(taskId, fault.error_message ?? "Recognition task failed", fault.error_code ?? "InternalError");
        return true;
      case "close":
        this.record.closedBy = "server";
        this.stopTask();
        this.closed = true;
        this.ws.close(fault.code ?? 1011, fault.reason ?? "");
        return true;
      case "drop":
        this.record.closedBy = "server";
        this.stopTask();
        this.closed = true;
        this.ws.terminate();
        return true;
      case "send":
        for (const frame of fault.frames ?? []) {
          this.sendText(typeof frame === "string" ? frame : JSON.stringify(frame), frame);
        }
        return point === "run-task";
      case "error-report":
        this.send({ error: fault.error ?? "Speech service error" });
        return false;
      default:
        return false;
    }
  }

  private onMessage(data: RawData, isBinary: boolean): void {
    const bytes = Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as ArrayBuffer);
    if (isBinary) {
      this.state.standin.recorder.addFrame(this.record, { dir: "in", type: "binary", bytes: bytes.length });
      this.guard(this.onAudio(bytes));
      return;
    }
    const text = bytes.toString("utf8");
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      message = undefined;
    }
    this.state.standin.recorder.addFrame(this.record, { dir: "in", type: "text", data: message ?? text, bytes: bytes.length });
    if (this.silenced) return;
    if (!isPlainObject(message) || !isPlainObject(message.header)) {
      this.taskFailed(this.task?.id ?? "", "Control messages must be JSON objects with a header");
      return;
    }
    const action = message.header.action;
    if (action === "run-task") this.guard(this.onRunTask(message));
    else if (action === "finish-task") this.guard(this.onFinishTask(message));
    else if (action === "refresh-token") this.onRefreshToken();
    // "keepalive" and anything else: recorded, nothing to answer.
  }

  private async onRunTask(message: Record<string, unknown>): Promise<void> {
    const header = message.header as Record<string, unknown>;
    const taskId = typeof header.task_id === "string" ? header.task_id : "";
    const payload = isPlainObject(message.payload) ? message.payload : {};
    const parameters = isPlainObject(payload.parameters) ? payload.parameters : {};
    const problem = !taskId
      ? "run-task needs header.task_id"
      : header.streaming !== "duplex"
        ? 'run-task needs header.streaming "duplex"'
        : payload.task_group !== "audio" || payload.task !== "asr" || payload.function !== "recognition"
          ? 'run-task needs payload task_group "audio", task "asr", function "recognition"'
          : parameters.format !== "pcm" || parameters.sample_rate !== 16000
            ? 'only parameters.format "pcm" at sample_rate 16000 is supported'
            : this.task
              ? "a task is already running on this connection"
              : null;
    if (problem) {
      this.event("task-failed", taskId, { error_code: "InvalidParameter", error_message: problem });
      return;
    }
    if (this.config.direct) {
      if (await this.faultAt("run-task")) return;
      this.sendDirect(taskId, typeof payload.language_code === "string" ? payload.language_code : "", parameters);
      return;
    }
    const unavailable = this.state.recognizer.unavailableReason();
    if (unavailable) {
      this.log.warn(`asr: ${unavailable}`);
      this.event("task-failed", taskId, { error_code: "RecognizerUnavailable", error_message: unavailable });
      return;
    }
    let set: SentenceSet;
    try {
      set = this.state.sentenceSet(this.config.sentences);
    } catch (error) {
      this.event("task-failed", taskId, { error_code: "InternalError", error_message: (error as Error).message });
      return;
    }
    const silence = Number(parameters.max_sentence_silence);
    const endSilenceMs = Number.isFinite(silence) ? Math.min(maxSilenceMs, Math.max(minSilenceMs, silence)) : 1000;
    this.task = {
      id: taskId,
      mode: this.config.mode,
      set,
      cutter: new SegmentCutter({ endSilenceMs, thresholdDb: this.config.vadThresholdDb }),
      chain: Promise.resolve(),
      index: 0,
      finals: 0,
      audioFrames: 0,
      started: false,
      finishing: false,
      heartbeat: null,
    };
    if (await this.faultAt("run-task")) return;
    const task = this.task;
    if (!task || this.closed) return;
    this.event("task-started", taskId, this.config.mode === "continuous" ? { audio_stream_mode: "continuous" } : {});
    task.started = true;
    this.log.info(`asr #${this.record.id}: task started (${this.config.mode}, silence ${endSilenceMs} ms)`);
    if (this.config.heartbeatMs > 0) {
      task.heartbeat = setInterval(() => {
        if (this.task !== task || task.finishing) return;
        const at = Math.round(task.cutter.position / 16);
        this.event("result-generated", task.id, {}, {
          output: { sentence: { text: "", begin_time: at, end_time: null, sentence_end: false, heartbeat: true } },
        });
      }, this.config.heartbeatMs);
    }
    await this.faultAt("task-started");
  }

  private async onAudio(pcm: Buffer): Promise<void> {
    const task = this.task;
    if (!task || !task.started || task.finishing || this.silenced) return;
    task.audioFrames += 1;
    if (await this.faultAt("audio", task.audioFrames)) return;
    if (this.task !== task) return;
    for (const segment of task.cutter.push(pcm)) this.enqueue(task, segment);
  }

  private enqueue(task: Task, segment: Segment): void {
    const step = task.chain.then(() => this.recognizeSegment(task, segment));
    this.guard(step);
    task.chain = step.catch(() => {});
  }

  private async recognizeSegment(task: Task, segment: Segment): Promise<void> {
    if (this.closed || this.task !== task) return;
    const started = Date.now();
    const beginMs = Math.round(segment.beginSample / 16);
    const endMs = Math.round(segment.endSample / 16);
    let result;
    try {
      result = await this.state.recognizer.recognize(segment.pcm, task.set, this.config.maxScoreGap);
    } catch (error) {
      const message = (error as Error).message;
      this.record.recognitions.push({ beginMs, endMs, sentences: [], elapsedMs: Date.now() - started, error: message });
      this.log.warn(`asr #${this.record.id}: recognition failed: ${message}`);
      if (this.task === task) this.taskFailed(task.id, `Speech recognition failed: ${message}`, "InternalError");
      return;
    }
    const found = result.sentences;
    this.record.recognitions.push({
      beginMs,
      endMs,
      sentences: found.map((sentence) => sentence.text),
      elapsedMs: Date.now() - started,
      gap: result.gap,
      rejected: result.rejected,
    });
    if (this.closed || this.task !== task) return;
    if (found.length === 0) {
      const why = result.rejected ? ` (closest match rejected, score gap ${result.gap})` : "";
      this.log.info(`asr #${this.record.id}: speech at ${beginMs}-${endMs} ms matched no expected sentence${why}`);
    }
    for (const sentence of found) {
      const index = task.index++;
      const begin = beginMs + sentence.beginMs;
      const end = Math.max(begin, Math.min(endMs, beginMs + sentence.endMs));
      const numbered = this.config.sentenceIndex ? { index } : {};
      const words = sentence.text.split(/\s+/);
      const lengths = partialLengths(words.length, this.config.partials);
      // Without finals the whole sentence is the last partial: the question is still being asked.
      if (!this.config.finals) lengths.push(words.length);
      lengths.forEach((length, i) => {
        const last = i === lengths.length - 1;
        this.event("result-generated", task.id, {}, {
          output: {
            sentence: {
              text: words.slice(0, length).join(" "),
              ...numbered,
              begin_time: begin,
              end_time: null,
              sentence_end: false,
              ...(this.config.prefetch && last ? { prefetch: true } : {}),
            },
          },
        });
      });
      this.log.info(`asr #${this.record.id}: "${sentence.text}"${this.config.finals ? "" : " (no final)"}`);
      if (!this.config.finals) continue;
      this.event("result-generated", task.id, {}, {
        output: { sentence: { text: sentence.text, ...numbered, begin_time: begin, end_time: end, sentence_end: true } },
      });
      task.finals += 1;
      if (await this.faultAt("sentence", task.finals)) return;
      if (this.closed || this.task !== task) return;
    }
  }

  /** Hands the task to the configured provider with a token issued for it. */
  private sendDirect(taskId: string, languageCode: string, parameters: Record<string, unknown>): void {
    const settings = this.config.direct!;
    const provider = settings.provider ?? "elevenlabs";
    const known: ProviderName | null = provider === "azure" || provider === "elevenlabs" ? provider : null;
    const lifetime = typeof settings.expires_in === "number" && settings.expires_in > 0 ? settings.expires_in : 540;
    const token = known ? this.state.tokens.issue(known, lifetime).token : "unsupported-provider-token";
    const direct: Record<string, unknown> = { provider, token, language: languageCode };
    if (provider === "azure") {
      direct.region = typeof parameters.azure_region === "string" ? parameters.azure_region : "westus2";
      direct.expires_in = lifetime;
    }
    Object.assign(direct, settings);
    if (provider === "azure") this.directSession = { provider: "azure", region: String(direct.region ?? ""), lifetime };
    this.record.scripted = `direct-speech ${provider}`;
    this.send({ header: { event: "direct-speech", task_id: taskId }, direct });
    this.log.info(`asr #${this.record.id}: task handed to ${provider}`);
  }

  /** A renewed Azure token for the session this connection handed out. */
  private onRefreshToken(): void {
    const session = this.directSession;
    if (!session) {
      this.send({ error: "no speech token to refresh" });
      return;
    }
    const token = this.state.tokens.issue("azure", session.lifetime).token;
    this.send({
      header: { event: "speech-token-refreshed" },
      direct: { provider: "azure", region: session.region, token, expires_in: session.lifetime },
    });
  }

  private async onFinishTask(message: Record<string, unknown>): Promise<void> {
    const header = message.header as Record<string, unknown>;
    const taskId = typeof header.task_id === "string" ? header.task_id : "";
    const task = this.task;
    if (!task) {
      this.event("task-failed", taskId, { error_code: "InvalidParameter", error_message: "no task is running" });
      return;
    }
    if (taskId !== task.id) {
      this.event("task-failed", taskId, { error_code: "InvalidParameter", error_message: "finish-task names another task" });
      return;
    }
    if (task.finishing) return;
    if (await this.faultAt("finish-task")) return;
    if (this.task !== task) return;
    task.finishing = true;
    if (task.heartbeat) clearInterval(task.heartbeat);
    if (task.mode === "continuous") {
      const rest = task.cutter.flush();
      if (rest) this.enqueue(task, rest);
    } else {
      task.cutter.discard();
    }
    await task.chain;
    if (this.task !== task || this.closed) return;
    this.task = null;
    this.event("task-finished", task.id);
    this.log.info(`asr #${this.record.id}: task finished`);
  }

  private stopTask(): void {
    if (this.task?.heartbeat) clearInterval(this.task.heartbeat);
    this.task = null;
  }

  private onClose(): void {
    if (this.closed) return;
    this.closed = true;
    this.stopTask();
  }
}

export { partialLengths };

export const asrRoutes: RouteGroup = {
  name: "asr",
  install(standin, routes, control) {
    const recognizer = new Recognizer();
    const state = new AsrStreamState(standin, recognizer);
    standin.onReset(() => state.reset());
    const unavailable = recognizer.unavailableReason();
    if (unavailable) standin.logger.warn(`speech recognition is unavailable: ${unavailable}`);
    // Sentences given at start are checked at once (the default list is known to be fine;
    // the dictionary is otherwise read on the first task).
    else if (standin.options.sentences) state.sentenceSet(standin.options.sentences);

    routes.socket("/asr/stream", {
      accept({ url, record, locals }) {
        const token = url.searchParams.get("token");
        const region = url.searchParams.get("client_region");
        const queued = standin.replies.takeScript<AsrFault>("fault", "GET", "/asr/stream");
        const fault = queued ? { ...queued } : null;
        locals.fault = fault;
        if (fault?.at === "upgrade") {
          record.scripted = `refuse at upgrade`;
          return { status: fault.status ?? 500, body: fault.body ?? { code: ErrorCode.systemError, message: "Internal server error" } };
        }
        if (!region) return { status: 400, body: { code: ErrorCode.invalidParameter, message: "client_region is required" } };
        if (state.config.requireToken && !standin.auth.lookup(token)) {
          standin.logger.info(`asr: refused token ${redact(token)}`);
          return { status: 401, body: { code: ErrorCode.notLoggedIn, message: notLoggedInMessage } };
        }
        return null;
      },
      connect(ws, { record, locals }) {
        new AsrSession(state, ws, record, (locals.fault as AsrFault | null | undefined) ?? null);
      },
    });

    installProviderSockets(
      {
        standin,
        recognizer,
        tokens: state.tokens,
        streamSettings: () => ({
          set: state.sentenceSet(state.config.sentences),
          thresholdDb: state.config.vadThresholdDb,
          maxScoreGap: state.config.maxScoreGap,
          partials: state.config.partials,
        }),
      },
      routes,
      control,
    );

    control.get("/asr/config", ({ res }) => sendJson(res, 200, state.config));

    // PUT /asr/config {sentences?, mode?, partials?, prefetch?, finals?, sentenceIndex?, heartbeatMs?,
    //                  eventPlacement?, vadThresholdDb?, requireToken?}
    control.put("/asr/config", (ctx) => {
      const next = updateConfig(state.config, jsonObject(ctx));
      try {
        state.sentenceSet(next.sentences);
      } catch (error) {
        if (error instanceof UnknownWordsError) {
          return sendJson(ctx.res, 400, { code: ErrorCode.invalidParameter, message: error.message, unknown_words: error.words });
        }
        throw error;
      }
      state.config = next;
      sendJson(ctx.res, 200, state.config);
    });

    // Faults of the next connections: {path: "/asr/stream", fault} queued with POST /__control/replies.
    standin.replies.plays("/asr/stream", { fault: parseFault });

    // POST /asr/recognize with a WAV or raw 16 kHz mono s16le body: what the stream would hear.
    control.post("/asr/recognize", async ({ res, rawBody }) => {
      const unavailableNow = recognizer.unavailableReason();
      if (unavailableNow) throw new HttpError(503, ErrorCode.systemError, unavailableNow);
      const pcm = stripWavHeader(rawBody);
      const set = state.sentenceSet(state.config.sentences);
      const cutter = new SegmentCutter({ thresholdDb: state.config.vadThresholdDb });
      const segments = [...cutter.push(pcm)];
      const rest = cutter.flush();
      if (rest) segments.push(rest);
      const out = [];
      for (const segment of segments) {
        const result = await recognizer.recognize(segment.pcm, set, state.config.maxScoreGap);
        out.push({
          beginMs: Math.round(segment.beginSample / 16),
          endMs: Math.round(segment.endSample / 16),
          sentences: result.sentences.map((sentence) => sentence.text),
          gap: result.gap,
          rejected: result.rejected,
        });
      }
      sendJson(res, 200, { segments: out });
    });

    return () => recognizer.close();
  },
};

/** The PCM of a 16 kHz mono 16-bit WAV file, or the body itself when it is raw PCM. */
export function stripWavHeader(body: Buffer): Buffer {
  if (body.length < 12 || body.toString("ascii", 0, 4) !== "RIFF" || body.toString("ascii", 8, 12) !== "WAVE") return body;
  let offset = 12;
  while (offset + 8 <= body.length) {
    const id = body.toString("ascii", offset, offset + 4);
    const size = body.readUInt32LE(offset + 4);
    if (id === "fmt ") {
      const format = body.readUInt16LE(offset + 8);
      const channels = body.readUInt16LE(offset + 10);
      const rate = body.readUInt32LE(offset + 12);
      const bits = body.readUInt16LE(offset + 22);
      if (format !== 1 || channels !== 1 || rate !== 16000 || bits !== 16) {
        throw new HttpError(400, ErrorCode.invalidParameter, "the WAV must be 16 kHz mono 16-bit PCM");
      }
    }
    if (id === "data") return body.subarray(offset + 8, Math.min(body.length, offset + 8 + size));
    offset += 8 + size + (size % 2);
  }
  throw new HttpError(400, ErrorCode.invalidParameter, "the WAV has no data chunk");
}
