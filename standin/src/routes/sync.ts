// Session sync: the relay between the desktop host's socket
// (/copilot/sync_host) and any number of viewer sockets (/copilot/sync) of a
// record, authorised by the short tokens of /login/generate_short_token.
//
// Host → viewers: "interview_pending" and "answer_now_ack" are relayed as
// they are. The answer streams of a running record publish their chunks
// ("question", "think", "answer", "image", "tool_event", "tool_result") to
// the record's viewers. POST /copilot/sync_command carries commands: to the
// host ({target: "host"}: "screenshot", "answer_now") or to the viewers
// ("scroll"). Finishing a record sends "lifecycle" record_ended to every
// socket of the record and closes them with 4001. Both sides get a
// "heartbeat" every `heartbeatMs` and a pong for every ping.
//
// A newer host replaces the older one; with `singleViewer` a newer viewer
// replaces the older viewers. The replaced socket gets the "system" notice
// in the configured language and is closed.
import { randomBytes } from "node:crypto";
import type { RawData, WebSocket } from "ws";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import { redact } from "../log.js";
import type { RecordedSocket } from "../recorder.js";
import type { RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import { RecordStatus, sessionRecordStore, syncLinkForbiddenMessage, type SessionRecord } from "./copilot.js";
import { notLoggedInMessage } from "./user.js";

export const recordEndedCloseCode = 4001;
export const replacedNotices = { en: "Another device has connected to this session.", zh: "连接已被新设备替换" } as const;

export interface SyncConfig {
  heartbeatMs: number;
  singleViewer: boolean;
  replacedLanguage: keyof typeof replacedNotices;
}

const defaultConfig = (): SyncConfig => ({ heartbeatMs: 15000, singleViewer: false, replacedLanguage: "en" });

interface Peer {
  ws: WebSocket;
  record: RecordedSocket;
  recordId: number;
  endpoint: "host" | "viewer";
  token: string;
  opened: number;
}

/** The relay of one stand-in as the other route groups use it. */
export interface SyncRelay {
  /** Sends a message to the record's viewers. */
  publish(recordId: number, message: Record<string, unknown>): void;
  /** The record ended: tell every socket of it and close them with 4001. */
  recordEnded(recordId: number, status: number): void;
}

const relays = new WeakMap<Standin, SyncRelay>();

export function syncRelay(standin: Standin): SyncRelay | null {
  return relays.get(standin) ?? null;
}

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}

export const syncRoutes: RouteGroup = {
  name: "sync",
  install(standin, routes, control) {
    let config = defaultConfig();
    const peers = new Set<Peer>();
    const relayed: { recordId: number; endpoint: string; message: unknown; time: number }[] = [];
    const commands: Record<string, unknown>[] = [];
    let heartbeat: ReturnType<typeof setInterval> | null = null;

    const send = (peer: Peer, message: unknown) => {
      if (peer.ws.readyState !== peer.ws.OPEN) return;
      standin.recorder.addFrame(peer.record, { dir: "out", type: "text", data: message, bytes: 0 });
      peer.ws.send(JSON.stringify(message));
    };
    const of = (recordId: number, endpoint?: Peer["endpoint"]) =>
      [...peers].filter((p) => p.recordId === recordId && (!endpoint || p.endpoint === endpoint)).sort((a, b) => a.opened - b.opened);
    const close = (peer: Peer, code: number, reason: string) => {
      peers.delete(peer);
      peer.record.closedBy = "server";
      try {
        peer.ws.close(code, reason);
      } catch {
        peer.ws.terminate();
      }
    };
    const replace = (peer: Peer) => {
      send(peer, { type: "system", content: replacedNotices[config.replacedLanguage] });
      close(peer, 1000, "replaced");
    };
    const restartHeartbeat = () => {
      if (heartbeat) clearInterval(heartbeat);
      heartbeat = null;
      if (config.heartbeatMs > 0) {
        heartbeat = setInterval(() => {
          for (const peer of peers) send(peer, { type: "heartbeat" });
        }, config.heartbeatMs);
        heartbeat.unref();
      }
    };
    restartHeartbeat();

    const store = () => {
      const s = sessionRecordStore(standin);
      if (!s) throw new Error("the copilot routes must be installed before the sync routes");
      return s;
    };

    relays.set(standin, {
      publish(recordId, message) {
        for (const peer of of(recordId, "viewer")) send(peer, message);
      },
      recordEnded(recordId, status) {
        for (const peer of of(recordId)) {
          send(peer, { type: "lifecycle", content: { event: "record_ended", status } });
          close(peer, recordEndedCloseCode, "record ended");
        }
      },
    });

    standin.onReset(() => {
      for (const peer of [...peers]) close(peer, 1001, "reset");
      relayed.length = 0;
      commands.length = 0;
      config = defaultConfig();
      restartHeartbeat();
    });

    /** The user and record a short token opens, or the refusal: 401 for a dead token, 403 for a record that is not its owner's. */
    const authorise = (token: string | null, rawRecordId: unknown): { record: SessionRecord } | { status: number; body: unknown } => {
      const userId = store().shortTokenUser(token);
      if (userId === null) return { status: 401, body: { code: ErrorCode.notLoggedIn, message: "The sync link has expired" } };
      const id = typeof rawRecordId === "string" && /^[1-9][0-9]{0,15}$/.test(rawRecordId) ? Number(rawRecordId) : rawRecordId;
      const record = typeof id === "number" ? store().recordById(id) : null;
      if (!record || record.user_id !== userId) return { status: 403, body: { code: ErrorCode.forbidden, message: syncLinkForbiddenMessage } };
      return { record };
    };

    for (const [path, endpoint] of [
      ["/copilot/sync_host", "host"],
      ["/copilot/sync", "viewer"],
    ] as const) {
      routes.socket(path, {
        accept({ url, locals }) {
          if (!url.searchParams.get("client_region")) return { status: 400, body: { code: ErrorCode.invalidParameter, message: "client_region is required" } };
          const token = url.searchParams.get("short_token");
          const outcome = authorise(token, url.searchParams.get("record_id"));
          if ("status" in outcome) {
            standin.logger.info(`sync: refused ${endpoint} with token ${redact(token)} → ${outcome.status}`);
            return outcome;
          }
          locals.recordId = outcome.record.id;
          locals.token = token;
          return null;
        },
        connect(ws, { record, locals }) {
          const peer: Peer = { ws, record, recordId: locals.recordId as number, endpoint, token: locals.token as string, opened: performance.now() };
          const older = of(peer.recordId, endpoint);
          if (endpoint === "host" || config.singleViewer) for (const old of older) replace(old);
          peers.add(peer);
          ws.on("close", () => peers.delete(peer));
          ws.on("message", (data: RawData, isBinary: boolean) => {
            if (isBinary) return;
            const text = data.toString();
            let message: unknown;
            try {
              message = JSON.parse(text);
            } catch {
              message = text;
            }
            standin.recorder.addFrame(record, { dir: "in", type: "text", data: message, bytes: text.length });
            if (!isPlainObject(message)) return;
            if (message.type === "ping") return send(peer, { type: "system", content: "pong" });
            relayed.push({ recordId: peer.recordId, endpoint, message, time: Date.now() });
            if (relayed.length > 5000) relayed.shift();
            if (endpoint === "host" && (message.type === "interview_pending" || message.type === "answer_now_ack")) {
              for (const viewer of of(peer.recordId, "viewer")) send(viewer, message);
            }
          });
        },
      });
    }

    // POST /copilot/sync_command {record_id, target?, command, action, payload?}: signed in or with a Short-Token.
    routes.post("/copilot/sync_command", ({ req, res, body }) => {
      const b = isPlainObject(body) ? body : {};
      const user = standin.userOf(req);
      const shortToken = req.headers["short-token"];
      let userId = user?.user_id ?? null;
      if (userId === null) userId = store().shortTokenUser(typeof shortToken === "string" ? shortToken : null);
      if (userId === null) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
      if (typeof b.record_id !== "number") throw bad("record_id must be a number");
      if (typeof b.command !== "string" || b.command === "" || typeof b.action !== "string" || b.action === "") throw bad("command and action are required");
      if (b.target !== undefined && b.target !== "host") throw bad('target must be "host" when given');
      const target = store().recordById(b.record_id);
      if (!target || target.user_id !== userId) {
        if (!user) throw new HttpError(403, ErrorCode.forbidden, syncLinkForbiddenMessage);
        throw new HttpError(404, ErrorCode.recordNotFound, "Record not found");
      }
      if (target.status !== RecordStatus.inProgress) throw bad("record is not in progress");
      const content: Record<string, unknown> = { command: b.command, action: b.action, command_id: randomBytes(8).toString("hex") };
      if (b.payload !== undefined) content.payload = b.payload;
      commands.push({ record_id: b.record_id, target: b.target ?? null, ...content, time: Date.now() });
      const receivers = of(b.record_id, b.target === "host" ? "host" : "viewer");
      for (const peer of receivers) send(peer, { type: "command", content });
      sendJson(res, 200, { connected: receivers.length > 0 });
    });

    // --- control ---

    // GET /sync/connections: the open sockets by record.
    control.get("/sync/connections", ({ res }) =>
      sendJson(res, 200, {
        connections: [...peers].map((p) => ({ record_id: p.recordId, endpoint: p.endpoint, socket: p.record.id })),
      }),
    );
    // GET /sync/messages: what hosts and viewers sent (pings aside) and the commands relayed.
    control.get("/sync/messages", ({ res }) => sendJson(res, 200, { messages: relayed, commands }));
    // PUT /sync/config {heartbeatMs?, singleViewer?, replacedLanguage?}
    control.put("/sync/config", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      if (b.heartbeatMs !== undefined && !(Number.isInteger(b.heartbeatMs) && (b.heartbeatMs as number) >= 0)) throw bad("heartbeatMs must be a whole number");
      if (b.singleViewer !== undefined && typeof b.singleViewer !== "boolean") throw bad("singleViewer must be a boolean");
      if (b.replacedLanguage !== undefined && b.replacedLanguage !== "en" && b.replacedLanguage !== "zh") throw bad('replacedLanguage must be "en" or "zh"');
      config = { ...config, ...(b as Partial<SyncConfig>) };
      restartHeartbeat();
      sendJson(res, 200, config);
    });
    // POST /sync/replace {record_id, endpoint: "host" | "viewer"}: the oldest such socket is replaced.
    control.post("/sync/replace", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      if (typeof b.record_id !== "number" || (b.endpoint !== "host" && b.endpoint !== "viewer")) throw bad("record_id and endpoint are required");
      const peer = of(b.record_id, b.endpoint)[0];
      if (!peer) throw new HttpError(404, ErrorCode.recordNotFound, "no such connection");
      replace(peer);
      sendJson(res, 200, { replaced: peer.record.id });
    });
    // POST /sync/send {record_id, to: "host" | "viewers", message}: a message from the service.
    control.post("/sync/send", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      if (typeof b.record_id !== "number" || (b.to !== "host" && b.to !== "viewers") || !isPlainObject(b.message)) throw bad("record_id, to and message are required");
      const receivers = of(b.record_id, b.to === "host" ? "host" : "viewer");
      for (const peer of receivers) send(peer, b.message);
      sendJson(res, 200, { sent: receivers.length });
    });
    // POST /sync/close {record_id, endpoint?, code?}: the service drops the record's sockets.
    control.post("/sync/close", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      if (typeof b.record_id !== "number") throw bad("record_id is required");
      const list = of(b.record_id, b.endpoint === "host" || b.endpoint === "viewer" ? b.endpoint : undefined);
      for (const peer of list) {
        if (typeof b.code === "number") close(peer, b.code, "closed");
        else {
          peers.delete(peer);
          peer.ws.terminate();
        }
      }
      sendJson(res, 200, { closed: list.length });
    });
    // Tokens that expire also end the sockets they opened.
    store().onShortTokensExpired((expired) => {
      for (const peer of [...peers]) if (expired.has(peer.token)) close(peer, 1008, "token expired");
    });

    return () => {
      if (heartbeat) clearInterval(heartbeat);
    };
  },
};
