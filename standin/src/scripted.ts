// Replies and faults that tests queue for a path through the control API.
// Each entry answers the next matching request(s) instead of the route:
//   {path, method?, status?, body?, headers?, delayMs?, cut?, times?}
// - status (with optional body and headers): answer with exactly that;
// - cut: drop the connection without any reply (after delayMs);
// - delayMs alone: wait, then let the real route answer.
import { HttpError, ErrorCode, isPlainObject } from "./http.js";

export interface ScriptedReply {
  path: string;
  method?: string;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  delayMs?: number;
  cut?: boolean;
  /** How many requests this entry answers (default 1). */
  times?: number;
}

export function parseScriptedReply(value: unknown): ScriptedReply {
  if (!isPlainObject(value)) throw bad("a reply must be an object");
  const { path, method, status, body, headers, delayMs, cut, times } = value;
  if (typeof path !== "string" || !path.startsWith("/")) throw bad("path must start with /");
  if (method !== undefined && typeof method !== "string") throw bad("method must be a string");
  if (status !== undefined && (!Number.isInteger(status) || (status as number) < 100 || (status as number) > 599))
    throw bad("status must be an HTTP status");
  if (headers !== undefined && !isStringMap(headers)) throw bad("headers must map names to strings");
  if (delayMs !== undefined && !isCount(delayMs)) throw bad("delayMs must be a whole number of milliseconds");
  if (cut !== undefined && typeof cut !== "boolean") throw bad("cut must be a boolean");
  if (times !== undefined && (!isCount(times) || times === 0)) throw bad("times must be a positive whole number");
  if (status === undefined && !cut && delayMs === undefined) throw bad("give status, cut or delayMs");
  return {
    path,
    ...(method !== undefined && { method: method.toUpperCase() }),
    ...(status !== undefined && { status: status as number }),
    ...(body !== undefined && { body }),
    ...(headers !== undefined && { headers: headers as Record<string, string> }),
    ...(delayMs !== undefined && { delayMs: delayMs as number }),
    ...(cut !== undefined && { cut }),
    times: (times as number | undefined) ?? 1,
  };
}

export class ScriptedReplies {
  private entries: ScriptedReply[] = [];

  add(reply: ScriptedReply): void {
    this.entries.push(reply);
  }

  pending(): ScriptedReply[] {
    return this.entries.map((entry) => ({ ...entry }));
  }

  /** Takes one use of the first entry matching the request, if any. */
  take(method: string, path: string): ScriptedReply | null {
    const index = this.entries.findIndex(
      (entry) =>
        entry.path === path &&
        (entry.method ? entry.method === method : method !== "OPTIONS"),
    );
    if (index < 0) return null;
    const entry = this.entries[index]!;
    entry.times = (entry.times ?? 1) - 1;
    if (entry.times <= 0) this.entries.splice(index, 1);
    return entry;
  }

  clear(): void {
    this.entries = [];
  }
}

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}

function isCount(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 0;
}

function isStringMap(value: unknown): boolean {
  return isPlainObject(value) && Object.values(value).every((v) => typeof v === "string");
}
