// Image questions over real HTTP: the multipart screenshot upload, the kept
// image, the collected-image reports and the image-answer stream (default,
// scripted, scripted replies).
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { jpegSize, parseMultipart } from "../src/routes/copilot-vision.js";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, resetAndSignIn, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  token = await resetAndSignIn(base);
  await control(base, "PUT", "/copilot/vision/settings", { pieceDelayMs: 0 });
});

/** The start of a JPEG: SOI, an APP0 segment, then a baseline frame header of the given size. */
function jpegHeader(width: number, height: number): Buffer {
  const app0 = Buffer.from([0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00]);
  const sof = Buffer.from([0xff, 0xc0, 0x00, 0x11, 0x08, height >> 8, height & 255, width >> 8, width & 255, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
  return Buffer.concat([Buffer.from([0xff, 0xd8]), app0, sof, Buffer.from([0xff, 0xd9])]);
}

async function upload(bytes: Buffer, options: { field?: string; auth?: boolean } = {}): Promise<Response> {
  const form = new FormData();
  form.append(options.field ?? "file", new Blob([new Uint8Array(bytes)], { type: "image/jpeg" }), "screenshot.jpg");
  return fetch(base + "/copilot/screenshot", { method: "POST", headers: options.auth === false ? {} : { "jwt-token": token }, body: form });
}

/** Posts an image question and reads its data lines. */
async function ask(body: unknown): Promise<{ status: number; type: string; data: string[]; text: string }> {
  const reply = await fetch(base + "/copilot/vision", {
    method: "POST",
    headers: { "jwt-token": token, accept: "text/event-stream" },
    body: JSON.stringify(body),
  });
  const text = await reply.text();
  const data = text
    .split("\n")
    .filter((line) => line.startsWith("data: "))
    .map((line) => line.slice(6));
  return { status: reply.status, type: reply.headers.get("content-type") ?? "", data, text };
}

const events = (data: string[]) => data.filter((d) => d !== "[DONE]").map((d) => JSON.parse(d) as Record<string, unknown>);
const answerOf = (data: string[]) =>
  events(data)
    .filter((e) => e.type === "answer")
    .map((e) => e.content)
    .join("");

describe("jpegSize and parseMultipart", () => {
  it("read the frame size, and refuse what is no JPEG", () => {
    assert.deepEqual(jpegSize(jpegHeader(1920, 1080)), { width: 1920, height: 1080 });
    assert.deepEqual(jpegSize(jpegHeader(3, 1)), { width: 3, height: 1 });
    assert.equal(jpegSize(Buffer.from("not a jpeg")), null);
    assert.equal(jpegSize(Buffer.from([0xff, 0xd8, 0xff, 0xda, 0, 2])), null);
  });
  it("split a form into its fields, binary bytes intact", () => {
    const bytes = Buffer.from([0, 13, 10, 45, 45, 255, 1]);
    const body = Buffer.concat([
      Buffer.from('--XyZ\r\nContent-Disposition: form-data; name="a"\r\n\r\nhello\r\n--XyZ\r\nContent-Disposition: form-data; name="file"; filename="s.jpg"\r\nContent-Type: image/jpeg\r\n\r\n'),
      bytes,
      Buffer.from("\r\n--XyZ--\r\n"),
    ]);
    const parts = parseMultipart(body, "multipart/form-data; boundary=XyZ");
    assert.deepEqual(
      parts.map((p) => [p.name, p.filename, p.contentType, p.data.toString("hex")]),
      [
        ["a", null, null, Buffer.from("hello").toString("hex")],
        ["file", "s.jpg", "image/jpeg", bytes.toString("hex")],
      ],
    );
    assert.throws(() => parseMultipart(body, "application/json"));
  });
});

describe("/copilot/screenshot", () => {
  it("keeps the uploaded JPEG and answers the address it is served at", async () => {
    const bytes = jpegHeader(1280, 720);
    const reply = await upload(bytes);
    assert.equal(reply.status, 200);
    const { image_url } = (await reply.json()) as { image_url: string };
    assert.match(image_url, /^http:\/\/127\.0\.0\.1:\d+\/copilot\/screenshots\/[\w-]+\.jpg$/);
    const served = await fetch(image_url, { headers: { "jwt-token": token } });
    assert.equal(served.headers.get("content-type"), "image/jpeg");
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), bytes);
    const kept = await control(base, "GET", "/copilot/vision/images");
    assert.deepEqual(
      kept.images.map((i: Record<string, unknown>) => [i.url, i.filename, i.contentType, i.width, i.height, i.bytes]),
      [[image_url, "screenshot.jpg", "image/jpeg", 1280, 720, bytes.length]],
    );
  });

  it("refuses a form without the file field, an empty file and a request without a session", async () => {
    assert.equal((await upload(jpegHeader(4, 4), { field: "image" })).status, 400);
    assert.equal((await upload(Buffer.alloc(0))).status, 400);
    const anonymous = await upload(jpegHeader(4, 4), { auth: false });
    assert.equal(anonymous.status, 401);
    assert.equal(((await anonymous.json()) as { code: number }).code, 1107);
  });
});

describe("/copilot/upload_image", () => {
  it("records each collected image and refuses a report without an address", async () => {
    const post = (body: unknown) =>
      fetch(base + "/copilot/upload_image", { method: "POST", headers: { "jwt-token": token, "content-type": "application/json" }, body: JSON.stringify(body) });
    assert.equal((await post({ image_url: "https://img.example/a.jpg", record_id: 7 })).status, 200);
    assert.equal((await post({ record_id: 7 })).status, 400);
    const kept = await control(base, "GET", "/copilot/vision/images");
    assert.deepEqual(
      kept.reports.map((r: { image_url: string; record_id: number }) => [r.image_url, r.record_id]),
      [["https://img.example/a.jpg", 7]],
    );
  });
});

describe("/copilot/vision", () => {
  it("describes the uploaded screenshots in a streamed Markdown answer that ends with [DONE]", async () => {
    const first = ((await (await upload(jpegHeader(1920, 1080))).json()) as { image_url: string }).image_url;
    const second = ((await (await upload(jpegHeader(800, 600))).json()) as { image_url: string }).image_url;

    const one = await ask({ record_id: 7, image_urls: [first], deep_think: false, enable_web_search: false, enable_calculator: false, enable_image_process: false });
    assert.equal(one.status, 200);
    assert.match(one.type, /^text\/event-stream/);
    assert.equal(one.data.at(-1), "[DONE]");
    const kinds = events(one.data).map((e) => e.type);
    assert.ok(kinds.indexOf("think") < kinds.indexOf("answer"));
    assert.equal(events(one.data).filter((e) => e.is_end === true && e.type === "answer").length, 1);
    assert.match(answerOf(one.data), /1920 × 1080 pixels/);
    assert.match(answerOf(one.data), /\| 1 \| 1920 \| 1080 \|/);

    const both = await ask({ record_id: 7, image_urls: [first, second] });
    assert.match(answerOf(both.data), /What the 2 screenshots show/);
    assert.match(answerOf(both.data), /800 × 600 pixels/);
  });

  it("plays scripted streams: tool events, an error event, no end marker, a cut", async () => {
    await queueScripts(
      base,
      "/copilot/vision",
      "stream",
      { think: "Look.", events: [{ type: "tool_event", payload: { event: { stage: "started", time: 1, tool: "image_process" } } }], pieces: ["A ", "B"] },
      { pieces: ["partial"], end: false, error: { code: 5, message: "x" } },
      { pieces: ["no end"], done: false },
      { pieces: ["one", "two", "three"], cutAfter: 1 },
    );
    const scripted = await ask({ record_id: 7, image_urls: ["https://img.example/a.jpg"] });
    assert.deepEqual(events(scripted.data).map((e) => e.type), ["think", "tool_event", "answer", "answer"]);
    assert.equal(answerOf(scripted.data), "A B");
    assert.equal(scripted.data.at(-1), "[DONE]");

    const failed = await ask({ record_id: 7, image_urls: ["https://img.example/a.jpg"] });
    assert.deepEqual(events(failed.data).at(-1), { code: 5, message: "x" });

    const open = await ask({ record_id: 7, image_urls: ["https://img.example/a.jpg"] });
    assert.equal(open.data.includes("[DONE]"), false);
    assert.equal(answerOf(open.data), "no end");

    await assert.rejects(async () => {
      const reply = await fetch(base + "/copilot/vision", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify({ record_id: 7, image_urls: ["u"] }) });
      await reply.text();
    });
  });

  it("answers refusals through the scripted replies and checks its body", async () => {
    await control(base, "POST", "/replies", { path: "/copilot/vision", status: 500, body: { code: 1005, message: "vision down" } });
    const refused = await ask({ record_id: 7, image_urls: ["u"] });
    assert.equal(refused.status, 500);
    assert.deepEqual(JSON.parse(refused.text), { code: 1005, message: "vision down" });
    assert.equal((await ask({ record_id: 7, image_urls: [] })).status, 400);
    assert.equal((await ask({ image_urls: ["u"] })).status, 400);
  });
});
