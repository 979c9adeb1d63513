// The HTTP and WebSocket server: CORS for the product's origins, recording,
// queued replies, the route groups and the control API under /__control.
import { createServer, STATUS_CODES, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import { decodeBody, delay, ErrorCode, HttpError, readBody, sendError } from "./http.js";
import { redactUrl } from "./log.js";
import { headerRecord, queryRecord, rawHeaderPairs } from "./recorder.js";
import { Router, type RequestContext, type RouteGroup, type UpgradeRefusal } from "./router.js";
import { defaultPort, Standin, type StandinOptions } from "./standin.js";
import { installControl } from "./control.js";
import { ViewerSite } from "./viewer-site.js";
import { authRoutes } from "./routes/auth.js";
import { userRoutes } from "./routes/user.js";
import { asrRoutes } from "./routes/asr.js";
import { copilotQuestionRoutes } from "./routes/copilot-question.js";
import { copilotRoutes } from "./routes/copilot.js";
import { copilotTranslateRoutes } from "./routes/copilot-translate.js";
import { copilotVisionRoutes } from "./routes/copilot-vision.js";
import { hotwordRoutes } from "./routes/hotwords.js";
import { knowledgeRoutes } from "./routes/knowledge.js";
import { resumeRoutes } from "./routes/resumes.js";
import { ttsRoutes } from "./routes/tts.js";
import { syncRoutes } from "./routes/sync.js";
import { googleAuthRoutes } from "./routes/google-auth.js";
import { releaseRoutes } from "./routes/releases.js";
import { realtimeMockRoutes } from "./routes/realtime-mock.js";

export const routeGroups: RouteGroup[] = [
  userRoutes,
  authRoutes,
  asrRoutes,
  copilotRoutes,
  copilotTranslateRoutes,
  copilotQuestionRoutes,
  copilotVisionRoutes,
  knowledgeRoutes,
  hotwordRoutes,
  resumeRoutes,
  ttsRoutes,
  syncRoutes,
  googleAuthRoutes,
  releaseRoutes,
  realtimeMockRoutes,
];

export const controlPrefix = "/__control";

/** Request headers the product's pages may send cross-origin. */
const allowedRequestHeaders = [
  "content-type",
  "accept",
  "x-client-region",
  "jwt-token",
  "short-token",
  "cache-control",
  "last-event-id",
];

export interface RunningStandin {
  standin: Standin;
  port: number;
  /** The HTTP origin, e.g. http://127.0.0.1:8002 */
  url: string;
  close(): Promise<void>;
}

export async function startStandin(options: StandinOptions = {}): Promise<RunningStandin> {
  const standin = new Standin(options);
  const routes = new Router();
  const control = new Router();
  const cleanups: (() => Promise<void> | void)[] = [];
  installControl(standin, control);
  const site = options.frontendDist ? new ViewerSite(options.frontendDist) : null;
  for (const group of routeGroups) {
    const cleanup = group.install(standin, routes, control);
    if (cleanup) cleanups.push(cleanup);
  }

  const wss = new WebSocketServer({ noServer: true, maxPayload: 16 * 1024 * 1024 });
  const server = createServer((req, res) => {
    handleRequest(standin, routes, control, site, req, res).catch((error: unknown) => {
      standin.logger.warn(`request failed: ${String(error)}`);
      if (!res.headersSent) sendError(res, 500, ErrorCode.systemError, "Internal server error");
      else res.destroy();
    });
  });
  server.on("upgrade", (req: IncomingMessage, socket: Duplex, head: Buffer) => {
    handleUpgrade(standin, routes, wss, req, socket, head).catch((error: unknown) => {
      standin.logger.warn(`upgrade failed: ${String(error)}`);
      socket.destroy();
    });
  });
  // Idle keep-alive connections stay open well past the clients' own idle limit, so a client
  // never sends a request on a connection the server is closing at that moment.
  server.keepAliveTimeout = 65_000;
  const connections = new Set<Socket>();
  server.on("connection", (socket) => {
    connections.add(socket);
    socket.on("close", () => connections.delete(socket));
  });

  const port = options.port ?? defaultPort;
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", reject);
      resolve();
    });
  });
  const actualPort = (server.address() as AddressInfo).port;

  return {
    standin,
    port: actualPort,
    url: `http://127.0.0.1:${actualPort}`,
    async close() {
      for (const client of wss.clients) client.terminate();
      wss.close();
      for (const socket of connections) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
      for (const cleanup of cleanups) await cleanup();
    },
  };
}

function applyCors(standin: Standin, req: IncomingMessage, res: ServerResponse): boolean {
  const origin = req.headers.origin;
  res.setHeader("Vary", "Origin");
  if (!standin.isAllowedOrigin(origin)) return false;
  res.setHeader("Access-Control-Allow-Origin", origin);
  res.setHeader("Access-Control-Allow-Credentials", "true");
  return true;
}

async function handleRequest(
  standin: Standin,
  routes: Router,
  control: Router,
  site: ViewerSite | null,
  req: IncomingMessage,
  res: ServerResponse,
): Promise<void> {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const method = (req.method ?? "GET").toUpperCase();
  const path = url.pathname;
  const isControl = path === controlPrefix || path.startsWith(controlPrefix + "/");
  const corsAllowed = applyCors(standin, req, res);

  if (method === "OPTIONS" && req.headers["access-control-request-method"]) {
    if (!isControl) record(standin, req, url, method, Buffer.alloc(0));
    if (corsAllowed) {
      res.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
      res.setHeader("Access-Control-Allow-Headers", allowedRequestHeaders.join(", "));
      res.setHeader("Access-Control-Max-Age", "600");
      if (req.headers["access-control-request-private-network"] === "true") {
        res.setHeader("Access-Control-Allow-Private-Network", "true");
      }
    }
    res.writeHead(204);
    res.end();
    return;
  }

  const rawBody = await readBody(req);
  const body = decodeBody(rawBody, req.headers["content-type"]);

  if (isControl) {
    const match = control.match(method, path.slice(controlPrefix.length) || "/");
    if (match instanceof HttpError) return sendError(res, match.status, match.code, match.message);
    const ctx: RequestContext = { req, res, url, method, path, params: match.params, body, rawBody };
    return runHandler(standin, () => match.handler(ctx), res);
  }

  const entry = record(standin, req, url, method, rawBody, body);
  res.on("finish", () => {
    entry.status = res.statusCode;
    logRequest(standin, method, url, res.statusCode, entry.scripted);
  });

  const scripted = standin.replies.take(method, path);
  if (scripted) {
    if (scripted.delayMs) await delay(scripted.delayMs);
    if (scripted.cut) {
      entry.scripted = "cut";
      logRequest(standin, method, url, 0, "cut");
      req.socket.destroy();
      return;
    }
    if (scripted.status !== undefined) {
      entry.scripted = "reply";
      const replyBody = scripted.body === undefined ? "" : typeof scripted.body === "string" ? scripted.body : JSON.stringify(scripted.body);
      const contentType =
        typeof scripted.body === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8";
      res.writeHead(scripted.status, {
        "Content-Type": contentType,
        "Content-Length": Buffer.byteLength(replyBody),
        "Cache-Control": "no-store",
        ...scripted.headers,
      });
      res.end(replyBody);
      return;
    }
    entry.scripted = "delayed";
  }

  const match = routes.match(method, path);
  if (match instanceof HttpError) {
    // A path no route knows may be the viewer page or one of its files.
    if (match.status === 404 && site?.serve(req, res, method, path)) return;
    return sendError(res, match.status, match.code, match.message);
  }
  const ctx: RequestContext = { req, res, url, method, path, params: match.params, body, rawBody, record: entry };
  await runHandler(standin, () => match.handler(ctx), res);
}

async function runHandler(standin: Standin, run: () => void | Promise<void>, res: ServerResponse): Promise<void> {
  try {
    await run();
  } catch (error) {
    if (error instanceof HttpError) return sendError(res, error.status, error.code, error.message);
    standin.logger.warn(`handler failed: ${error instanceof Error ? error.stack ?? error.message : String(error)}`);
    if (!res.headersSent) sendError(res, 500, ErrorCode.systemError, "Internal server error");
    else res.destroy();
  }
}

function record(standin: Standin, req: IncomingMessage, url: URL, method: string, raw: Buffer, body?: unknown) {
  const tooBig = raw.length > 1024 * 1024;
  return standin.recorder.addRequest({
    time: Date.now(),
    method,
    path: url.pathname,
    query: queryRecord(url),
    headers: headerRecord(req.headers),
    rawHeaders: rawHeaderPairs(req.rawHeaders),
    body: tooBig ? { truncated: true } : body,
    bodyBytes: raw.length,
  });
}

function logRequest(standin: Standin, method: string, url: URL, status: number, scripted?: string): void {
  const note = scripted ? ` (${scripted})` : "";
  standin.logger.info(`${method} ${redactUrl(url)} → ${status || "dropped"}${note}`);
}

async function handleUpgrade(
  standin: Standin,
  routes: Router,
  wss: WebSocketServer,
  req: IncomingMessage,
  socket: Duplex,
  head: Buffer,
): Promise<void> {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const route = routes.socketRoute(url.pathname);
  const entry = standin.recorder.addSocket({
    time: Date.now(),
    path: url.pathname,
    query: queryRecord(url),
    headers: headerRecord(req.headers),
    state: "open",
  });
  const refuse = (refusal: UpgradeRefusal, note: string) => {
    entry.state = "refused";
    entry.refusedStatus = refusal.status;
    entry.scripted = note === "route" ? undefined : note;
    standin.logger.info(`WS ${redactUrl(url)} refused → ${refusal.status}`);
    writeRefusal(socket, refusal);
  };
  if (!route) {
    return refuse({ status: 404, body: { code: ErrorCode.recordNotFound, message: `No such socket: ${url.pathname}` } }, "route");
  }
  const scripted = standin.replies.take("GET", url.pathname);
  if (scripted) {
    if (scripted.delayMs) await delay(scripted.delayMs);
    if (scripted.cut) {
      entry.state = "refused";
      entry.scripted = "cut";
      socket.destroy();
      return;
    }
    if (scripted.status !== undefined) return refuse({ status: scripted.status, body: scripted.body ?? "" }, "reply");
  }
  const ctx = { req, url, record: entry, locals: {} };
  const refusal = route.accept(ctx);
  if (refusal) return refuse(refusal, "route");
  wss.handleUpgrade(req, socket, head, (ws) => {
    standin.logger.info(`WS ${redactUrl(url)} open`);
    ws.on("close", (code, reason) => {
      entry.state = "closed";
      entry.closeCode = code;
      entry.closeReason = reason.toString();
      entry.closedBy ??= "client";
    });
    route.connect(ws, ctx);
  });
}

function writeRefusal(socket: Duplex, refusal: UpgradeRefusal): void {
  const text = typeof refusal.body === "string" ? refusal.body : JSON.stringify(refusal.body);
  const type = typeof refusal.body === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8";
  socket.end(
    `HTTP/1.1 ${refusal.status} ${STATUS_CODES[refusal.status] ?? "Error"}\r\n` +
      `Content-Type: ${type}\r\nContent-Length: ${Buffer.byteLength(text)}\r\nConnection: close\r\n\r\n${text}`,
  );
}

