// The shared router: route groups register HTTP handlers by method and path
// (":name" segments are parameters) and WebSocket endpoints by path.
import type { IncomingMessage, ServerResponse } from "node:http";
import type { WebSocket } from "ws";
import type { RecordedRequest, RecordedSocket } from "./recorder.js";
import { HttpError, ErrorCode, isPlainObject } from "./http.js";
import type { Standin } from "./standin.js";

export interface RequestContext {
  req: IncomingMessage;
  res: ServerResponse;
  url: URL;
  method: string;
  path: string;
  params: Record<string, string>;
  /** The body as JSON when it parsed, else its text (undefined when empty). */
  body: unknown;
  rawBody: Buffer;
  /** The recorded request (absent for the control API, which is not recorded). */
  record?: RecordedRequest;
}

export type HttpHandler = (ctx: RequestContext) => void | Promise<void>;

export interface UpgradeContext {
  req: IncomingMessage;
  url: URL;
  record: RecordedSocket;
  /** Whatever `accept` wants to hand to `connect`. */
  locals: Record<string, unknown>;
}

/** An HTTP answer that refuses a WebSocket upgrade. */
export interface UpgradeRefusal {
  status: number;
  body: unknown;
}

export interface SocketRoute {
  /** Decide on the upgrade: null accepts, a refusal answers with that status. */
  accept(ctx: UpgradeContext): UpgradeRefusal | null;
  connect(ws: WebSocket, ctx: UpgradeContext): void;
}

interface HttpRoute {
  method: string;
  segments: string[];
  handler: HttpHandler;
}

export interface HttpMatch {
  handler: HttpHandler;
  params: Record<string, string>;
}

export class Router {
  private http: HttpRoute[] = [];
  private sockets = new Map<string, SocketRoute>();

  get(path: string, handler: HttpHandler): this {
    return this.route("GET", path, handler);
  }
  post(path: string, handler: HttpHandler): this {
    return this.route("POST", path, handler);
  }
  put(path: string, handler: HttpHandler): this {
    return this.route("PUT", path, handler);
  }
  delete(path: string, handler: HttpHandler): this {
    return this.route("DELETE", path, handler);
  }

  route(method: string, path: string, handler: HttpHandler): this {
    this.http.push({ method: method.toUpperCase(), segments: split(path), handler });
    return this;
  }

  socket(path: string, route: SocketRoute): this {
    this.sockets.set(path, route);
    return this;
  }

  /** The handler for a request; a path known under other methods gives 405. */
  match(method: string, path: string): HttpMatch | HttpError {
    const parts = split(path);
    let pathKnown = false;
    for (const route of this.http) {
      const params = matchSegments(route.segments, parts);
      if (!params) continue;
      pathKnown = true;
      if (route.method === method || (method === "HEAD" && route.method === "GET")) {
        return { handler: route.handler, params };
      }
    }
    return pathKnown
      ? new HttpError(405, ErrorCode.invalidParameter, `Method ${method} not allowed on ${path}`)
      : new HttpError(404, ErrorCode.recordNotFound, `No such endpoint: ${path}`);
  }

  socketRoute(path: string): SocketRoute | undefined {
    return this.sockets.get(path);
  }
}

function split(path: string): string[] {
  return path.split("/").filter((part) => part.length > 0);
}

function matchSegments(pattern: string[], parts: string[]): Record<string, string> | null {
  if (pattern.length !== parts.length) return null;
  const params: Record<string, string> = {};
  for (let i = 0; i < pattern.length; i++) {
    const want = pattern[i]!;
    const have = parts[i]!;
    if (want.startsWith(":")) {
      try {
        params[want.slice(1)] = decodeURIComponent(have);
      } catch {
        return null;
      }
    } else if (want !== have) {
      return null;
    }
  }
  return params;
}

/** The request body as a JSON object, or a 400 with the service's error body. */
export function jsonObject(ctx: RequestContext): Record<string, unknown> {
  if (!isPlainObject(ctx.body)) {
    throw new HttpError(400, ErrorCode.parseError, "The request body must be a JSON object");
  }
  return ctx.body;
}

/** A group of related endpoints (with their control endpoints and state). */
export interface RouteGroup {
  name: string;
  /** Registers the group's routes; may return a clean-up run at close. */
  install(standin: Standin, routes: Router, control: Router): void | (() => Promise<void> | void);
}
