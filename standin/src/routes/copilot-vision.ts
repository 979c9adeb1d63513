// Image questions: /copilot/screenshot (multipart upload of a screenshot,
// answered with the address the service keeps it at), /copilot/screenshots/:name
// (that address), /copilot/upload_image (an image collected for a
// multi-image question) and /copilot/vision (the image-answer stream, ending
// with the data "[DONE]"), with their control endpoints (/__control/copilot/vision/*);
// scripted streams are queued with POST /__control/replies {path: "/copilot/vision", stream}.
//
// Without a scripted stream the answer describes the images it was asked
// about (format, pixel size, bytes) in Markdown, after a little thinking text.
import { randomBytes } from "node:crypto";
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";
import { bad, jsonBody, parseStream, requireUser, sendStream, syncMirror, type AnswerSettings, type ScriptedStream } from "./copilot-question.js";
import { sessionRecordStore } from "./copilot.js";

export interface StoredImage {
  id: string;
  url: string;
  filename: string;
  contentType: string;
  bytes: Buffer;
  width: number | null;
  height: number | null;
  userId: number;
  time: number;
}

export interface UploadReport {
  image_url: string;
  record_id: unknown;
  time: number;
}

interface MultipartPart {
  name: string;
  filename: string | null;
  contentType: string | null;
  data: Buffer;
}

/** Splits a multipart/form-data body into its parts. */
export function parseMultipart(body: Buffer, contentType: string | undefined): MultipartPart[] {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(contentType ?? "");
  if (!contentType?.toLowerCase().startsWith("multipart/form-data") || !match) throw bad("the body must be multipart/form-data");
  const boundary = Buffer.from(`--${(match[1] ?? match[2])!.trim()}`);
  const parts: MultipartPart[] = [];
  let start = body.indexOf(boundary);
  while (start >= 0) {
    let from = start + boundary.length;
    if (body.subarray(from, from + 2).toString() === "--") break;
    if (body.subarray(from, from + 2).toString() === "\r\n") from += 2;
    const next = body.indexOf(boundary, from);
    if (next < 0) break;
    const part = body.subarray(from, next - 2); // without the CRLF before the boundary
    const headerEnd = part.indexOf("\r\n\r\n");
    if (headerEnd >= 0) {
      const headers = part.subarray(0, headerEnd).toString("utf8");
      const disposition = /content-disposition:([^\r\n]*)/i.exec(headers)?.[1] ?? "";
      const name = /\bname="([^"]*)"/i.exec(disposition)?.[1];
      const filename = /\bfilename="([^"]*)"/i.exec(disposition)?.[1] ?? null;
      const type = /content-type:\s*([^\r\n]*)/i.exec(headers)?.[1]?.trim() ?? null;
      if (name !== undefined) parts.push({ name, filename, contentType: type, data: Buffer.from(part.subarray(headerEnd + 4)) });
    }
    start = next;
  }
  return parts;
}

/** Width and height of a JPEG from its frame header; null when the bytes are no JPEG. */
export function jpegSize(bytes: Buffer): { width: number; height: number } | null {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let offset = 2;
  while (offset + 4 <= bytes.length) {
    if (bytes[offset] !== 0xff) return null;
    const marker = bytes[offset + 1]!;
    if (marker === 0xff) {
      offset += 1;
      continue;
    }
    if (marker === 0xd9 || marker === 0xda) return null;
    const length = bytes.readUInt16BE(offset + 2);
    // Start-of-frame markers (baseline, progressive, …), not DHT (C4), JPG (C8) or DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      if (offset + 9 > bytes.length) return null;
      return { height: bytes.readUInt16BE(offset + 5), width: bytes.readUInt16BE(offset + 7) };
    }
    offset += 2 + length;
  }
  return null;
}

function describe(image: StoredImage | undefined, url: string, index: number, count: number): string[] {
  const title = count > 1 ? `### Image ${index + 1}` : "### The screenshot";
  if (!image) return [title, "", `No screenshot was uploaded at \`${url.replace(/`/g, "")}\`.`];
  const size = image.width !== null && image.height !== null ? `${image.width} × ${image.height} pixels` : "of unknown size";
  return [
    title,
    "",
    `- **Format:** ${image.width !== null ? "JPEG" : image.contentType}`,
    `- **Size:** ${size}`,
    `- **Bytes:** ${image.bytes.length}`,
  ];
}

/** The stand-in's own answer to an image question. */
export function defaultVisionAnswer(images: (StoredImage | undefined)[], urls: string[]): { think: string[]; answer: string } {
  const count = urls.length;
  const think = [`${count === 1 ? "One screenshot" : `${count} screenshots`} to read. `, "Describe what they show."];
  const lines = [`## ${count === 1 ? "What the screenshot shows" : `What the ${count} screenshots show`}`, ""];
  urls.forEach((url, i) => lines.push(...describe(images[i], url, i, count), ""));
  lines.push("| Image | Width | Height |", "| --- | --- | --- |");
  urls.forEach((_, i) => lines.push(`| ${i + 1} | ${images[i]?.width ?? "?"} | ${images[i]?.height ?? "?"} |`));
  lines.push("", "Ask again with another screenshot to get a new answer.");
  return { think, answer: lines.join("\n") };
}

type VisionStream = ScriptedStream & { done?: boolean };

export const copilotVisionRoutes: RouteGroup = {
  name: "copilot-vision",
  install(standin, routes, control) {
    const images = new Map<string, StoredImage>();
    const byUrl = new Map<string, StoredImage>();
    const reports: UploadReport[] = [];
    const defaults: AnswerSettings = { pieceDelayMs: 15, pieceChars: 12 };
    let settings: AnswerSettings = { ...defaults };
    standin.onReset(() => {
      images.clear();
      byUrl.clear();
      reports.length = 0;
      settings = { ...defaults };
    });

    // POST /copilot/screenshot: multipart field "file" (a JPEG) → {image_url}.
    routes.post("/copilot/screenshot", (ctx) => {
      const userId = requireUser(standin, ctx);
      const file = parseMultipart(ctx.rawBody, ctx.req.headers["content-type"]).find((part) => part.name === "file");
      if (!file || file.filename === null) throw bad("file is required");
      if (file.data.length === 0) throw bad("file is empty");
      const size = jpegSize(file.data);
      const id = randomBytes(9).toString("base64url");
      const url = `http://${ctx.req.headers.host ?? "127.0.0.1"}/copilot/screenshots/${id}.jpg`;
      const image: StoredImage = {
        id,
        url,
        filename: file.filename,
        contentType: file.contentType ?? "application/octet-stream",
        bytes: file.data,
        width: size?.width ?? null,
        height: size?.height ?? null,
        userId,
        time: Date.now(),
      };
      images.set(id, image);
      byUrl.set(url, image);
      sendJson(ctx.res, 200, { image_url: url });
    });

    // GET /copilot/screenshots/:name: a kept screenshot.
    routes.get("/copilot/screenshots/:name", (ctx) => {
      const image = images.get((ctx.params.name ?? "").replace(/\.jpg$/, ""));
      if (!image) throw new HttpError(404, ErrorCode.recordNotFound, "No such screenshot");
      ctx.res.writeHead(200, { "Content-Type": image.contentType, "Content-Length": image.bytes.length, "Cache-Control": "no-store" });
      ctx.res.end(image.bytes);
    });

    // POST /copilot/upload_image {image_url, record_id}: an image collected for a multi-image question.
    routes.post("/copilot/upload_image", (ctx) => {
      const body = jsonBody(ctx);
      requireUser(standin, ctx);
      if (typeof body.image_url !== "string" || body.image_url === "") throw bad("image_url is required");
      if (body.record_id === undefined || body.record_id === null) throw bad("record_id is required");
      reports.push({ image_url: body.image_url, record_id: body.record_id, time: Date.now() });
      sendJson(ctx.res, 200, { code: 0, message: "ok" });
    });

    // POST /copilot/vision {record_id, image_urls, deep_think, enable_web_search, enable_calculator, enable_image_process, enable_code_interpreter?}
    routes.post("/copilot/vision", async (ctx) => {
      const body = jsonBody(ctx);
      const userId = requireUser(standin, ctx);
      const urls = body.image_urls;
      if (!Array.isArray(urls) || urls.length === 0 || !urls.every((u) => typeof u === "string")) throw bad("image_urls must be a list of addresses");
      if (body.record_id === undefined || body.record_id === null) throw bad("record_id is required");
      const scripted = standin.replies.takeScript<VisionStream>("stream", ctx.method, ctx.path, (s) => !s.question);
      if (ctx.record && scripted) ctx.record.scripted = "stream";
      const stream: VisionStream =
        scripted ??
        (() => {
          const built = defaultVisionAnswer(
            (urls as string[]).map((u) => byUrl.get(u)),
            urls as string[],
          );
          return { think: built.think, answer: built.answer };
        })();
      const record = sessionRecordStore(standin)?.runningRecord(userId, body.record_id) ?? null;
      const mirror = record ? syncMirror(standin, record.id) : undefined;
      for (const url of urls as string[]) mirror?.publish({ type: "image", content: url, is_end: true });
      await sendStream(ctx.res, stream, settings, standin.latches, stream.done === false ? [] : [{ raw: "[DONE]" }], mirror?.step);
    });

    // --- control ---

    // Scripted streams: {path: "/copilot/vision", stream} queued with POST /__control/replies; as for
    // /copilot/question, plus done (default true: "[DONE]" last).
    standin.replies.plays("/copilot/vision", {
      stream(value) {
        if (isPlainObject(value) && value.done !== undefined && typeof value.done !== "boolean") throw bad("done must be a boolean");
        const stream = parseStream(value, ["done"]) as VisionStream;
        if (isPlainObject(value) && typeof value.done === "boolean") stream.done = value.done;
        return stream;
      },
    });
    control.put("/copilot/vision/settings", ({ res, body }) => {
      if (!isPlainObject(body)) throw bad("settings must be an object");
      const next = { ...settings };
      for (const key of ["pieceDelayMs", "pieceChars"] as const) {
        const value = body[key];
        if (value === undefined) continue;
        if (!Number.isInteger(value) || (value as number) < (key === "pieceChars" ? 1 : 0)) throw bad(`${key} must be a whole number`);
        next[key] = value as number;
      }
      settings = next;
      sendJson(res, 200, settings);
    });
    // GET /copilot/vision/images: the kept screenshots (without their bytes) and the collected-image reports.
    control.get("/copilot/vision/images", ({ res }) =>
      sendJson(res, 200, {
        images: [...images.values()].map(({ bytes, ...rest }) => ({ ...rest, bytes: bytes.length })),
        reports,
      }),
    );
  },
};
