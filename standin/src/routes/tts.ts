// /tts/stream: the speech-synthesis stream. The page starts a task with
// "run-task", sends text with "continue-task" and ends it with
// "finish-task"; the stand-in speaks each finished sentence with espeak-ng,
// encodes the PCM to MP3 with lame while it is produced, and sends the MP3 as
// binary frames as it comes out of the encoder, then "task-finished".
//
// Scripted faults, one per task, queued as the `fault` of a scripted reply for
// /tts/stream (POST /__control/replies):
//   {at: "run-task" | "text" | "audio" | "finish-task", action, count?, error_code?, error_message?}
//   action "task-failed"  "task-failed" with error_code / error_message
//          "quota"        "task-failed" with the quota refusal's code and message
//          "cut"          the connection drops without a closing handshake
//          "silence"      nothing more is said for this task
//   at "audio" fires after `count` audio frames (default 1), at "text" after `count` texts.
import { spawn } from "node:child_process";
import type { RawData, WebSocket } from "ws";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import { redact } from "../log.js";
import type { RecordedSocket } from "../recorder.js";
import type { RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import { notLoggedInMessage } from "./user.js";

export const quotaRefusal = { error_code: "Throttling.RateQuota", error_message: "Requests rate quota exceeded, please try again later." };

const faultPoints = ["run-task", "text", "audio", "finish-task"] as const;
const faultActions = ["task-failed", "quota", "cut", "silence"] as const;

export interface TtsFault {
  at: (typeof faultPoints)[number];
  action: (typeof faultActions)[number];
  count?: number;
  error_code?: string;
  error_message?: string;
}

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}

export function parseTtsFault(value: unknown): TtsFault {
  if (!isPlainObject(value)) throw bad("a fault must be an object");
  if (!(faultPoints as readonly unknown[]).includes(value.at)) throw bad(`at must be one of ${faultPoints.join(", ")}`);
  if (!(faultActions as readonly unknown[]).includes(value.action)) throw bad(`action must be one of ${faultActions.join(", ")}`);
  const fault: TtsFault = { at: value.at as TtsFault["at"], action: value.action as TtsFault["action"] };
  for (const key of ["count"] as const) {
    if (value[key] === undefined) continue;
    if (!Number.isInteger(value[key]) || (value[key] as number) < 1) throw bad(`${key} must be a positive whole number`);
    fault[key] = value[key] as number;
  }
  for (const key of ["error_code", "error_message"] as const) {
    if (value[key] === undefined) continue;
    if (typeof value[key] !== "string") throw bad(`${key} must be a string`);
    fault[key] = value[key] as string;
  }
  return fault;
}

/** One task as the control API reports it. */
export interface TtsTaskRecord {
  socketId: number;
  taskId: string;
  parameters: Record<string, unknown>;
  texts: string[];
  audioFrames: number;
  audioBytes: number;
  state: "running" | "finished" | "failed" | "cut" | "silent";
}

const sentenceEnd = /[.!?。！？\n]/;

/** Speaks a text as MP3 (22.05 kHz mono), handing out the encoder's output as it comes. */
export function speakMp3(text: string, onData: (chunk: Buffer) => void): Promise<void> {
  return new Promise((resolve, reject) => {
    const speak = spawn("espeak-ng", ["--stdout", "-s", "170"], { stdio: ["pipe", "pipe", "ignore"] });
    const encode = spawn(
      "lame",
      ["--quiet", "-r", "-s", "22.05", "--bitwidth", "16", "--signed", "--little-endian", "-m", "m", "-b", "48", "-t", "-", "-"],
      { stdio: ["pipe", "pipe", "ignore"] },
    );
    let header = Buffer.alloc(0);
    let headerDone = false;
    speak.stdout.on("data", (chunk: Buffer) => {
      if (headerDone) {
        encode.stdin.write(chunk);
        return;
      }
      header = Buffer.concat([header, chunk]);
      if (header.length >= 44) {
        headerDone = true;
        if (header.length > 44) encode.stdin.write(header.subarray(44));
      }
    });
    speak.stdout.on("end", () => encode.stdin.end());
    speak.on("error", reject);
    encode.on("error", reject);
    encode.stdin.on("error", () => undefined);
    encode.stdout.on("data", (chunk: Buffer) => onData(chunk));
    encode.on("close", (code) => (code === 0 ? resolve() : reject(new Error(`lame exited with ${code}`))));
    speak.stdin.end(text);
  });
}

class TtsSession {
  private task: TtsTaskRecord | null = null;
  private fault: TtsFault | null = null;
  private buffered = "";
  private chain: Promise<void> = Promise.resolve();
  private stopped = false;

  constructor(
    private readonly state: TtsState,
    private readonly ws: WebSocket,
    private readonly record: RecordedSocket,
  ) {
    ws.on("message", (data: RawData, isBinary: boolean) => this.onFrame(data, isBinary));
    ws.on("close", () => {
      this.stopped = true;
    });
  }

  private sendJson(value: unknown): void {
    if (this.ws.readyState !== this.ws.OPEN) return;
    this.state.standin.recorder.addFrame(this.record, { dir: "out", type: "text", data: value, bytes: 0 });
    this.ws.send(JSON.stringify(value));
  }

  private event(event: string, extra: Record<string, unknown> = {}): void {
    this.sendJson({ header: { event, task_id: this.task?.taskId ?? "", ...extra }, payload: {} });
  }

  private fire(at: TtsFault["at"], count: number): boolean {
    const fault = this.fault;
    if (!fault || fault.at !== at || count < (fault.count ?? 1) || !this.task) return false;
    this.fault = null;
    this.record.scripted = `${fault.action} at ${fault.at}`;
    if (fault.action === "cut") {
      this.task.state = "cut";
      this.stopped = true;
      this.record.closedBy = "server";
      this.ws.terminate();
    } else if (fault.action === "silence") {
      this.task.state = "silent";
      this.task = null;
    } else {
      const fields = fault.action === "quota" ? quotaRefusal : { error_code: fault.error_code ?? "InternalError", error_message: fault.error_message ?? "Synthesis failed" };
      this.event("task-failed", { error_code: fault.error_code ?? fields.error_code, error_message: fault.error_message ?? fields.error_message });
      this.task.state = "failed";
      this.task = null;
    }
    return true;
  }

  private onFrame(data: RawData, isBinary: boolean): void {
    if (isBinary) return;
    const text = data.toString();
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      message = text;
    }
    this.state.standin.recorder.addFrame(this.record, { dir: "in", type: "text", data: message, bytes: text.length });
    if (!isPlainObject(message) || !isPlainObject(message.header)) return;
    const action = message.header.action;
    const payload = isPlainObject(message.payload) ? message.payload : {};
    if (action === "run-task") this.runTask(message.header, payload);
    else if (action === "continue-task") this.continueTask(payload);
    else if (action === "finish-task") this.finishTask();
  }

  private runTask(header: Record<string, unknown>, payload: Record<string, unknown>): void {
    const parameters = isPlainObject(payload.parameters) ? payload.parameters : {};
    const problem =
      typeof header.task_id !== "string" || header.task_id === ""
        ? "task_id is required"
        : header.streaming !== "duplex"
          ? 'streaming must be "duplex"'
          : payload.task_group !== "audio" || payload.task !== "tts" || payload.function !== "SpeechSynthesizer"
            ? "not a speech-synthesis task"
            : parameters.format !== "mp3"
              ? "only mp3 is offered"
              : null;
    this.task = { socketId: this.record.id, taskId: String(header.task_id ?? ""), parameters, texts: [], audioFrames: 0, audioBytes: 0, state: "running" };
    this.state.tasks.push(this.task);
    this.buffered = "";
    this.chain = Promise.resolve();
    if (problem) {
      this.event("task-failed", { error_code: "InvalidParameter", error_message: problem });
      this.task.state = "failed";
      this.task = null;
      return;
    }
    const fault = this.state.standin.replies.takeScript<TtsFault>("fault", "GET", "/tts/stream");
    this.fault = fault ? { ...fault } : null;
    if (this.fire("run-task", 1)) return;
    this.event("task-started");
  }

  private continueTask(payload: Record<string, unknown>): void {
    const task = this.task;
    if (!task) return;
    const input = isPlainObject(payload.input) ? payload.input : {};
    const text = typeof input.text === "string" ? input.text : "";
    task.texts.push(text);
    if (this.fire("text", task.texts.length)) return;
    this.buffered += text;
    // Whole sentences are spoken at once; the rest waits for more text or the end.
    let cut = -1;
    for (let i = this.buffered.length - 1; i >= 0; i--) {
      if (sentenceEnd.test(this.buffered[i]!)) {
        cut = i + 1;
        break;
      }
    }
    if (cut > 0) {
      const ready = this.buffered.slice(0, cut);
      this.buffered = this.buffered.slice(cut);
      this.speak(task, ready);
    }
  }

  private finishTask(): void {
    const task = this.task;
    if (!task) return;
    if (this.fire("finish-task", 1)) return;
    const rest = this.buffered;
    this.buffered = "";
    if (rest.trim()) this.speak(task, rest);
    this.chain = this.chain.then(() => {
      if (this.task !== task || this.stopped) return;
      task.state = "finished";
      this.event("task-finished");
      this.task = null;
    });
  }

  private speak(task: TtsTaskRecord, text: string): void {
    if (!text.trim()) return;
    this.chain = this.chain.then(async () => {
      if (this.task !== task || this.stopped) return;
      try {
        await speakMp3(text, (chunk) => {
          if (this.task !== task || this.stopped || this.ws.readyState !== this.ws.OPEN) return;
          task.audioFrames += 1;
          task.audioBytes += chunk.length;
          this.state.standin.recorder.addFrame(this.record, { dir: "out", type: "binary", bytes: chunk.length });
          this.ws.send(chunk, { binary: true });
          this.fire("audio", task.audioFrames);
        });
      } catch (error) {
        this.state.standin.logger.warn(`tts #${this.record.id}: ${error instanceof Error ? error.message : String(error)}`);
        if (this.task === task) {
          this.event("task-failed", { error_code: "InternalError", error_message: "Synthesis failed" });
          task.state = "failed";
          this.task = null;
        }
      }
    });
  }
}

class TtsState {
  tasks: TtsTaskRecord[] = [];
  requireToken = true;
  constructor(readonly standin: Standin) {}
  reset(): void {
    this.tasks = [];
    this.requireToken = true;
  }
}

export const ttsRoutes: RouteGroup = {
  name: "tts",
  install(standin, routes, control) {
    const state = new TtsState(standin);
    standin.onReset(() => state.reset());

    routes.socket("/tts/stream", {
      accept({ url }) {
        const token = url.searchParams.get("token");
        if (!url.searchParams.get("client_region")) return { status: 400, body: { code: ErrorCode.invalidParameter, message: "client_region is required" } };
        if (state.requireToken && !standin.auth.lookup(token)) {
          standin.logger.info(`tts: refused token ${redact(token)}`);
          return { status: 401, body: { code: ErrorCode.notLoggedIn, message: notLoggedInMessage } };
        }
        return null;
      },
      connect(ws, { record }) {
        new TtsSession(state, ws, record);
      },
    });

    // GET /tts/tasks: every task with the texts it received and the audio it sent.
    control.get("/tts/tasks", ({ res }) => sendJson(res, 200, { tasks: state.tasks }));
    // Each task takes the next fault queued as {path: "/tts/stream", fault} (POST /__control/replies).
    standin.replies.plays("/tts/stream", { fault: parseTtsFault });
    // PUT /tts/config {requireToken}
    control.put("/tts/config", ({ res, body }) => {
      if (!isPlainObject(body) || typeof body.requireToken !== "boolean") throw bad("requireToken must be a boolean");
      state.requireToken = body.requireToken;
      sendJson(res, 200, { requireToken: state.requireToken });
    });
  },
};
