// The control API shared by all route groups (mounted under /__control):
// reset, what was received, queued replies and the allowed origins. Route
// groups add their own control endpoints next to these.
import { ErrorCode, HttpError, isPlainObject, sendJson } from "./http.js";
import type { Router } from "./router.js";
import type { Standin } from "./standin.js";

export function installControl(standin: Standin, control: Router): void {
  control.post("/reset", ({ res }) => {
    standin.reset();
    sendJson(res, 200, { ok: true });
  });

  // Readiness probe for scripts that start the stand-in.
  control.get("/health", ({ res }) => sendJson(res, 200, { ok: true }));

  control.get("/state", ({ res }) => {
    sendJson(res, 200, {
      origins: standin.allowedOrigins(),
      tokenPrefix: standin.tokenPrefix,
      turnstile: standin.turnstileEnabled,
      requests: standin.recorder.requests.length,
      sockets: standin.recorder.sockets.length,
      replies: standin.replies.pending(),
    });
  });

  // GET /requests?path=/user/info&method=GET&since=<id>
  control.get("/requests", ({ res, url }) => {
    const path = url.searchParams.get("path");
    const method = url.searchParams.get("method")?.toUpperCase();
    const since = Number(url.searchParams.get("since") ?? 0);
    const requests = standin.recorder.requests.filter(
      (entry) => (!path || entry.path === path) && (!method || entry.method === method) && entry.id > since,
    );
    sendJson(res, 200, { requests });
  });

  control.delete("/requests", ({ res }) => {
    standin.recorder.requests = [];
    sendJson(res, 200, { ok: true });
  });

  // GET /sockets?path=/asr/stream&frames=0
  control.get("/sockets", ({ res, url }) => {
    const path = url.searchParams.get("path");
    const withFrames = url.searchParams.get("frames") !== "0";
    const since = Number(url.searchParams.get("since") ?? 0);
    const sockets = standin.recorder.sockets
      .filter((entry) => (!path || entry.path === path) && entry.id > since)
      .map((entry) => (withFrames ? entry : { ...entry, frames: [] }));
    sendJson(res, 200, { sockets });
  });

  // POST /replies {path, method?, times?, status?, body?, headers?, delayMs?, cut?, stream?, fault?} or {replies: [...]}:
  // the one queue for plain replies, the routes' stream scripts and socket faults (scripted.ts).
  control.post("/replies", ({ res, body }) => {
    const list = isPlainObject(body) && Array.isArray(body.replies) ? body.replies : [body];
    const parsed = list.map((reply) => standin.replies.parse(reply));
    for (const reply of parsed) standin.replies.add(reply);
    sendJson(res, 200, { queued: parsed.length, pending: standin.replies.pending() });
  });

  control.get("/replies", ({ res }) => sendJson(res, 200, { replies: standin.replies.pending() }));

  // POST /latches/release {name}: the scripted streams waiting on {"waitFor": name} go on, and later ones pass it.
  control.post("/latches/release", ({ res, body }) => {
    const name = isPlainObject(body) ? body.name : undefined;
    if (typeof name !== "string" || name === "") throw new HttpError(400, ErrorCode.invalidParameter, "name must be a non-empty string");
    sendJson(res, 200, { released: name, streams: standin.latches.release(name) });
  });
  // GET /latches: how many streams wait on each name.
  control.get("/latches", ({ res }) => sendJson(res, 200, { waiting: standin.latches.pending() }));

  control.delete("/replies", ({ res }) => {
    standin.replies.clear();
    sendJson(res, 200, { ok: true });
  });

  // POST /origins {origins: ["http://127.0.0.1:4173"]}
  control.post("/origins", ({ res, body }) => {
    if (!isPlainObject(body) || !Array.isArray(body.origins) || !body.origins.every((o) => typeof o === "string")) {
      throw new HttpError(400, ErrorCode.invalidParameter, "origins must be a list of origins");
    }
    try {
      standin.addOrigins(body.origins as string[]);
    } catch (error) {
      throw new HttpError(400, ErrorCode.invalidParameter, (error as Error).message);
    }
    sendJson(res, 200, { origins: standin.allowedOrigins() });
  });
}
