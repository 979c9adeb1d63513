// The one queue of scripted replies that tests fill through the control API
// (POST /__control/replies). Each entry answers the next matching request(s)
// of its path:
//   {path, method?, times?, status?, body?, headers?, delayMs?, cut?, stream?, fault?, outcome?}
// Answered by the server before any route:
// - status (with optional body and headers): answer with exactly that;
// - cut: drop the connection without any reply (after delayMs);
// - delayMs alone: wait, then let the real route answer.
// Played by the route of the path, in the shape that route declares:
// - stream: how an event stream goes (pieces, errors, cuts, holds …);
// - fault: where a socket task (or a background task) fails, and how;
// - outcome: what the bot check's frame or widget plays.
// A route declares the scripts it plays with `plays`, so a script is checked
// when it is queued and a script for a route that plays none is refused.
import { HttpError, ErrorCode, isPlainObject } from "./http.js";

export type ScriptKind = "stream" | "fault" | "outcome";

export interface ScriptedReply {
  path: string;
  method?: string;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  delayMs?: number;
  cut?: boolean;
  /** A stream script, as parsed by the path's route. */
  stream?: unknown;
  /** A fault script, as parsed by the path's route. */
  fault?: unknown;
  /** An outcome of the bot check, as parsed by the path's route. */
  outcome?: unknown;
  /** How many requests this entry answers (default 1). */
  times?: number;
}

/** The parsers of the scripts one route plays (each throws an HttpError for a bad script). */
export type RouteScripts = Partial<Record<ScriptKind, (value: unknown) => unknown>>;

interface Player {
  pattern: RegExp;
  scripts: RouteScripts;
}

const scriptKinds: ScriptKind[] = ["stream", "fault", "outcome"];

export class ScriptedReplies {
  private entries: ScriptedReply[] = [];
  private players: Player[] = [];

  /** Declares the scripts the route at `path` plays (":name" segments match any one segment). */
  plays(path: string, scripts: RouteScripts): void {
    const source = path
      .split("/")
      .map((part) => (part.startsWith(":") ? "[^/]+" : part.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")))
      .join("/");
    this.players.push({ pattern: new RegExp(`^${source}$`), scripts });
  }

  /** Checks one entry as a test gave it; scripts are parsed by their route. */
  parse(value: unknown): ScriptedReply {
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
    const scripts = scriptKinds.filter((kind) => value[kind] !== undefined);
    if (scripts.length > 1) throw bad("give one script: stream, fault or outcome");
    const kind = scripts[0];
    if (kind && (status !== undefined || cut !== undefined || delayMs !== undefined || body !== undefined || headers !== undefined))
      throw bad(`a ${kind} script is played by the route: give it without status, body, headers, cut or delayMs`);
    if (!kind && status === undefined && !cut && delayMs === undefined) throw bad("give status, cut, delayMs, stream, fault or outcome");
    const reply: ScriptedReply = {
      path,
      ...(method !== undefined && { method: method.toUpperCase() }),
      ...(status !== undefined && { status: status as number }),
      ...(body !== undefined && { body }),
      ...(headers !== undefined && { headers: headers as Record<string, string> }),
      ...(delayMs !== undefined && { delayMs: delayMs as number }),
      ...(cut !== undefined && { cut }),
      times: (times as number | undefined) ?? 1,
    };
    if (kind) reply[kind] = this.parseScript(kind, path, value[kind]);
    return reply;
  }

  add(reply: ScriptedReply): void {
    this.entries.push(reply);
  }

  pending(): ScriptedReply[] {
    return this.entries.map((entry) => ({ ...entry }));
  }

  /** The server's part: one use of the first plain reply (status, cut or delay) for the request. */
  take(method: string, path: string): ScriptedReply | null {
    return this.use((entry) => isScript(entry) === null && matches(entry, method, path));
  }

  /**
   * A route's part: one use of the first script of that kind queued for the
   * request that `accepts` takes (for example a stream for this question).
   */
  takeScript<T>(kind: ScriptKind, method: string, path: string, accepts: (script: T) => boolean = () => true): T | null {
    const entry = this.use((e) => isScript(e) === kind && matches(e, method, path) && accepts(e[kind] as T));
    return entry ? (entry[kind] as T) : null;
  }

  clear(): void {
    this.entries = [];
  }

  private use(found: (entry: ScriptedReply) => boolean): ScriptedReply | null {
    const index = this.entries.findIndex(found);
    if (index < 0) return null;
    const entry = this.entries[index]!;
    entry.times = (entry.times ?? 1) - 1;
    if (entry.times <= 0) this.entries.splice(index, 1);
    return entry;
  }

  private parseScript(kind: ScriptKind, path: string, value: unknown): unknown {
    const parse = this.players.find((player) => player.pattern.test(path))?.scripts[kind];
    if (!parse) throw bad(`${path} plays no ${kind} script`);
    if (isPlainObject(value) && value.times !== undefined) throw bad(`times belongs to the reply, not to its ${kind}`);
    return parse(value);
  }
}

function matches(entry: ScriptedReply, method: string, path: string): boolean {
  return entry.path === path && (entry.method ? entry.method === method : method !== "OPTIONS");
}

function isScript(entry: ScriptedReply): ScriptKind | null {
  return scriptKinds.find((kind) => entry[kind] !== undefined) ?? null;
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
