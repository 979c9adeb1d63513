// Scripted faults of the recognition stream, queued as the `fault` of a
// scripted reply for /asr/stream (POST /__control/replies). Each new
// connection takes the next queued fault (if any); the fault fires at one
// point of the task:
//   {at, action, count?, delayMs?, status?, body?, error_message?, error_code?,
//    code?, reason?, frames?, error?}
// at:     "upgrade" | "open" | "run-task" | "task-started" | "audio" | "sentence" | "finish-task"
// action: "refuse"       answer the upgrade with `status` (and `body`) instead of switching protocols
//         "silence"      say nothing more (at run-task: never "task-started"; at finish-task: never "task-finished")
//         "task-failed"  send "task-failed" with error_message / error_code and stop the task
//         "close"        close the socket with `code` (default 1011) and `reason`
//         "drop"         cut the connection without a closing handshake
//         "send"         send `frames` (text as is, other values as JSON); at run-task they replace "task-started"
//         "error-report" send {error} and carry on
// `count`: at audio, fire after that many binary frames; at sentence, after that many final sentences (default 1).
import { ErrorCode, HttpError, isPlainObject } from "../http.js";

export const faultPoints = ["upgrade", "open", "run-task", "task-started", "audio", "sentence", "finish-task"] as const;
export const faultActions = ["refuse", "silence", "task-failed", "close", "drop", "send", "error-report"] as const;
export type FaultPoint = (typeof faultPoints)[number];
export type FaultAction = (typeof faultActions)[number];

export interface AsrFault {
  at: FaultPoint;
  action: FaultAction;
  count?: number;
  delayMs?: number;
  status?: number;
  body?: unknown;
  error_message?: string;
  error_code?: string;
  code?: number;
  reason?: string;
  frames?: unknown[];
  error?: string;
}

export function parseFault(value: unknown): AsrFault {
  if (!isPlainObject(value)) throw bad("a fault must be an object");
  const at = value.at;
  const action = value.action;
  if (!(faultPoints as readonly unknown[]).includes(at)) throw bad(`at must be one of ${faultPoints.join(", ")}`);
  if (!(faultActions as readonly unknown[]).includes(action)) throw bad(`action must be one of ${faultActions.join(", ")}`);
  if ((action === "refuse") !== (at === "upgrade")) throw bad('"refuse" is the only action at "upgrade", and only there');
  const fault: AsrFault = { at: at as FaultPoint, action: action as FaultAction };
  for (const key of ["count", "delayMs"] as const) {
    const v = value[key];
    if (v === undefined) continue;
    if (!Number.isInteger(v) || (v as number) < 0) throw bad(`${key} must be a whole number`);
    fault[key] = v as number;
  }
  if (value.status !== undefined) {
    if (!Number.isInteger(value.status) || (value.status as number) < 400 || (value.status as number) > 599) {
      throw bad("status must be an HTTP error status");
    }
    fault.status = value.status as number;
  }
  if (value.code !== undefined) {
    const code = value.code as number;
    const sendable = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
    if (!Number.isInteger(code) || !sendable) {
      throw bad("code must be a close code a server may send (1000-1003, 1007-1014, 3000-4999)");
    }
    fault.code = code;
  }
  for (const key of ["error_message", "error_code", "reason", "error"] as const) {
    const v = value[key];
    if (v === undefined) continue;
    if (typeof v !== "string") throw bad(`${key} must be a string`);
    fault[key] = v;
  }
  if (value.body !== undefined) fault.body = value.body;
  if (value.frames !== undefined) {
    if (!Array.isArray(value.frames)) throw bad("frames must be a list");
    fault.frames = value.frames;
  }
  if (action === "send" && !fault.frames) throw bad('"send" needs frames');
  return fault;
}

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}
