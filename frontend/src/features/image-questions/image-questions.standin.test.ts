// @vitest-environment jsdom
// Image questions against the stand-in service over real HTTP: the multipart
// upload, the image-answer stream with its events and refusals, and the
// multi-image road, each driven through `ImageQuestions` as the page drives it.
import { describe, expect, it, vi } from "vitest";
import type { SessionMessage } from "@/features/questions/session-message";
import { StreamPatchQueue } from "@/features/answers/stream-patch";
import { standinForFile, waitUntil } from "@/features/answers/testing/standin-process";
import { ImageQuestions, type ImageNotice, type ImageQuestionsDependencies } from "./image-questions";
import type { ReadAloudClient } from "./image-read-aloud";
import { uploadScreenshot, type FormPoster } from "./upload";
import { multiImageQuestionText } from "./screenshot-card";

let token: string;
const standin = standinForFile(async (running) => {
  await running.control("PUT", "/copilot/vision/settings", { pieceDelayMs: 1 });
  token = await running.signIn();
});

/** The start of a JPEG of the given size (the stand-in reads its frame header). */
function jpeg(width: number, height: number): number[] {
  const app0 = [0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00];
  const sof = [0xff, 0xc0, 0x00, 0x11, 0x08, height >> 8, height & 255, width >> 8, width & 255, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];
  return [0xff, 0xd8, ...app0, ...sof, 0xff, 0xd9];
}

function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

/**
 * Posts the form as the browser would (the test page's form classes are not
 * the ones the HTTP client of the test process encodes, so the multipart body
 * is written here), failing in the service client's shape: status and body
 * under `response`.
 */
const fetchPoster: FormPoster = async (path, form, { signal }) => {
  const parts: (string | Uint8Array)[] = [];
  const boundary = "----brindlow-test-boundary";
  for (const [name, value] of form.entries()) {
    if (typeof value === "string") {
      parts.push(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`);
    } else {
      parts.push(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"; filename="${value.name}"\r\nContent-Type: ${value.type}\r\n\r\n`);
      parts.push(await blobBytes(value));
      parts.push("\r\n");
    }
  }
  parts.push(`--${boundary}--\r\n`);
  const body = Buffer.concat(parts.map((p) => (typeof p === "string" ? Buffer.from(p) : Buffer.from(p))));
  const reply = await fetch(standin.url + path, {
    method: "POST",
    body,
    headers: { "jwt-token": token, "X-Client-Region": "US", "content-type": `multipart/form-data; boundary=${boundary}` },
    signal,
  });
  const replyBody: unknown = await reply.json().catch(() => undefined);
  if (!reply.ok) throw Object.assign(new Error(`Request failed with status code ${reply.status}`), { response: { status: reply.status, data: replyBody } });
  return replyBody;
};

/** A speech client that notes what the flow asks of it. */
function speechClient() {
  const calls: string[] = [];
  const client: ReadAloudClient = {
    startStreaming: async () => void calls.push("start"),
    streamChunk: (text) => void calls.push(`chunk:${text}`),
    sendFinishTask: () => void calls.push("finish-task"),
    disconnect: () => void calls.push("disconnect"),
  };
  return { client, calls };
}

/** A session page in miniature: the card list, the patch queue, notices, and the image flow with its gate open. */
function page(onPatch?: (patch: import("@/features/answers/stream-patch").StreamPatch) => void, extra: Partial<ImageQuestionsDependencies> = {}) {
  let list: SessionMessage[] = [];
  const apply = (update: (l: SessionMessage[]) => SessionMessage[]) => {
    list = update(list);
  };
  const queue = new StreamPatchQueue(apply);
  const notices: ImageNotice[] = [];
  let next = 0;
  const flow = new ImageQuestions({
    recordId: 7,
    apply,
    queueStreamPatch: (id, patch, immediate) => {
      onPatch?.(patch);
      queue.queueStreamPatch(id, patch, immediate);
    },
    notify: (n) => notices.push(n),
    invoke: async () => null,
    upload: (blob, signal) => uploadScreenshot(blob, signal, fetchPoster),
    reportImage: async (image_url, record_id, signal) => {
      await fetch(standin.url + "/copilot/upload_image", {
        method: "POST",
        headers: { "jwt-token": token, "content-type": "application/json" },
        body: JSON.stringify({ image_url, record_id }),
        signal,
      });
    },
    visionTransport: { baseUrl: standin.url, headers: () => ({ "jwt-token": token, "X-Client-Region": "US" }) },
    createObjectUrl: () => `blob:brindlow://localhost/shot-${++next}`,
    revokeObjectUrl: () => undefined,
    isOnline: () => true,
    log: () => undefined,
    ...extra,
  });
  flow.setGateActive(true);
  return { cards: () => list, queue, notices, flow };
}

const visionRequests = async () => (await standin.control("GET", "/requests?path=/copilot/vision&method=POST")).requests as { body: Record<string, unknown>; headers: Record<string, string> }[];

describe("a screenshot in normal mode", () => {
  it("becomes one card with the local image, uploaded as screenshot.jpg, answered by a stream about that upload", async () => {
    const stages: string[] = [];
    const p = page((patch) => patch.visionProgressStage && stages.push(patch.visionProgressStage));
    await p.flow.handleScreenshotImage(jpeg(1920, 1080));

    const [card] = p.cards();
    expect(p.cards()).toHaveLength(1);
    expect(card).toMatchObject({
      question: '<img src="blob:brindlow://localhost/shot-1" alt="Assessment screenshot" style="max-width:100%">',
      questionIsHtml: true,
      images: ["blob:brindlow://localhost/shot-1"],
      fromVision: true,
      role: 1,
      isQuestionEnd: true,
      isAnswerEnd: true,
      isThinkEnd: true,
    });
    expect(card!.messageId).toMatch(/^[A-Za-z0-9_-]{21}$/);
    expect(stages.slice(0, 2)).toEqual(["uploading", "aiThinking"]);
    expect(card!.answer).toContain("1920 × 1080 pixels");
    expect(card!.thinkContent).toContain("One screenshot");
    expect(card!.answerError).toBeUndefined();

    const kept = await standin.control("GET", "/copilot/vision/images");
    expect(kept.images.map((i: Record<string, unknown>) => [i.filename, i.contentType, i.width, i.height])).toEqual([["screenshot.jpg", "image/jpeg", 1920, 1080]]);
    const [request] = await visionRequests();
    expect(request!.body).toEqual({
      record_id: 7,
      image_urls: [kept.images[0].url],
      deep_think: false,
      enable_web_search: false,
      enable_calculator: false,
      enable_image_process: false,
    });
    expect(request!.headers.accept).toBe("text/event-stream");
  });

  it("marks the card when the upload reply carries no image address, and shows the message", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/screenshot", status: 200, body: { code: 0 } });
    const p = page();
    await p.flow.handleScreenshotImage(jpeg(10, 10));
    expect(p.cards()[0]).toMatchObject({ answerError: "Image upload failed: Screenshot upload could not be confirmed", isAnswerEnd: true });
    expect(p.notices).toEqual([{ kind: "error", text: "Image upload failed: Screenshot upload could not be confirmed" }]);
    expect(await visionRequests()).toEqual([]);
  });

  it.each([
    ["a 500 whose JSON has code and message", { status: 500, body: { code: 1005, message: "vision down" } }, "vision down", 1005],
    ["a 502 with an HTML page", { status: 502, body: "<html><body>Bad gateway</body></html>", headers: { "content-type": "text/html" } }, "Request failed (502)", undefined],
    ["a 200 JSON error", { status: 200, body: { code: 1004, message: "" } }, "An unknown error occurred.", 1004],
    ["a 200 body that is neither a stream nor JSON", { status: 200, body: "plain words" }, "The request failed. Please try again.", undefined],
  ])("marks the card for %s", async (_, reply, message, code) => {
    await standin.control("POST", "/replies", { path: "/copilot/vision", ...reply });
    const p = page();
    await p.flow.handleScreenshotImage(jpeg(10, 10));
    expect(p.cards()[0]).toMatchObject({ answerError: message, isAnswerEnd: true, answer: "" });
    expect(p.cards()[0]!.answerErrorCode).toBe(code);
  });

  it("streams tool events and an error event into the card, and a broken stream is not retried", async () => {
    const stream = (script: Record<string, unknown>) => ({ path: "/copilot/vision", stream: script });
    await standin.control("POST", "/replies", {
      replies: [
        stream({
          think: "Reading.",
          events: [{ type: "tool_result", payload: { tool: { tool: "image_process", status: "completed", results: { image_process: { image_count: 1 } } } } }, { raw: "not json" }],
          pieces: ["Part one. "],
          end: false,
          error: { code: 5, message: "x" },
        }),
        stream({ pieces: ["a", "b", "c"], cutAfter: 1, done: false }),
      ],
    });
    const p = page();
    await p.flow.handleScreenshotImage(jpeg(10, 10));
    expect(p.cards()[0]).toMatchObject({ answer: "Part one. ", answerError: "x", answerErrorCode: 5, isAnswerEnd: true, isThinkEnd: true, isThinkExpanded: false });
    expect(p.cards()[0]!.toolTrace?.tools.map((t) => [t.tool, t.status])).toEqual([["image_process", "completed"]]);

    await p.flow.handleScreenshotImage(jpeg(10, 10));
    expect(p.cards()[0]).toMatchObject({ answer: "a", answerError: "Couldn't analyze this screenshot. Please upload it again.", isAnswerEnd: true });
    expect(await visionRequests()).toHaveLength(2);
  });

  it("finishes reading aloud when the stream closes after a last \"[DONE]\" line without its blank line", async () => {
    await standin.control("POST", "/replies", {
      path: "/copilot/vision",
      stream: { events: [{ comment: "ping" }, { type: "answer", content: "Read me.", is_end: false }, { text: "data: [DONE]" }], done: false },
    });
    const speech = speechClient();
    const logged: unknown[][] = [];
    const p = page(undefined, { readAloud: () => true, speech: () => speech.client, log: (...line) => void logged.push(line) });
    await p.flow.handleScreenshotImage(jpeg(10, 10));
    await waitUntil(() => speech.calls.includes("finish-task"), 5000, "finish-task");
    // The earlier reading is stopped first (disconnect), then this answer is read and finished.
    expect(speech.calls).toEqual(["disconnect", "start", "chunk:Read me.", "finish-task"]);
    expect(p.cards()[0]).toMatchObject({ answer: "Read me.", isAnswerEnd: true });
    expect(p.cards()[0]!.answerError).toBeUndefined();
    // The comment was no event, so nothing failed to parse.
    expect(logged).toEqual([]);
  });

  it("gives up a stream that stays open and silent, keeping what streamed and saying the analysis failed", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/vision", stream: { events: [{ type: "answer", content: "Half an ", is_end: false }, { waitFor: "never" }] } });
    const speech = speechClient();
    const p = page(undefined, {
      readAloud: () => true,
      speech: () => speech.client,
      visionTransport: { baseUrl: standin.url, headers: () => ({ "jwt-token": token, "X-Client-Region": "US" }), silenceMs: 400 },
    });
    await p.flow.handleScreenshotImage(jpeg(10, 10));
    expect(p.cards()[0]).toMatchObject({ answer: "Half an ", answerError: "Couldn't analyze this screenshot. Please upload it again.", isAnswerEnd: true });
    expect(speech.calls).toContain("disconnect");
  });

  it("abandons the upload and the stream silently when the gate closes", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/vision", stream: { pieces: ["slow ", "answer"], delayMs: 2000 } });
    const p = page();
    const done = p.flow.handleScreenshotImage(jpeg(10, 10));
    await waitUntil(async () => (await visionRequests()).length === 1);
    await waitUntil(() => p.cards()[0]?.answer === "slow ");
    p.flow.setGateActive(false);
    await done;
    expect(p.cards()[0]).toMatchObject({ answer: "slow " });
    expect(p.cards()[0]!.answerError).toBeUndefined();
    expect(p.notices).toEqual([]);
  });
});

describe("multi-image mode", () => {
  it("collects three screenshots into ended cards, reports each, and asks one question about all three", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    try {
      const p = page();
      p.flow.toggleMultiImageWithCooldown();
      expect(p.flow.getSnapshot().multiImageMode).toBe(true);
      for (const size of [100, 200, 300]) await p.flow.handleScreenshotImage(jpeg(size, size));
      expect(p.cards().map((c) => [c.role, c.isAnswerEnd])).toEqual([
        [2, true],
        [2, true],
        [2, true],
      ]);
      expect(p.flow.getSnapshot()).toMatchObject({ imageCount: 3, uploadingCount: 0 });
      await waitUntil(async () => (await standin.control("GET", "/copilot/vision/images")).reports.length === 3);
      expect(await visionRequests()).toEqual([]);

      vi.advanceTimersByTime(800);
      p.flow.toggleMultiImageWithCooldown();
      expect(p.flow.getSnapshot()).toMatchObject({ multiImageMode: false, imageCount: 0 });
      await waitUntil(() => p.cards()[0]?.isAnswerEnd === true && p.cards()[0]?.question === multiImageQuestionText);
      const [question] = p.cards();
      expect(question).toMatchObject({ role: 1, fromVision: true, isQuestionEnd: true });
      expect(question!.images).toBeUndefined();
      expect(question!.answer).toContain("What the 3 screenshots show");
      const kept = await standin.control("GET", "/copilot/vision/images");
      const requests = await visionRequests();
      expect(requests).toHaveLength(1);
      expect(requests[0]!.body.image_urls).toEqual(kept.images.map((i: { url: string }) => i.url));
    } finally {
      vi.useRealTimers();
    }
  });

  it("asks about exactly one collected image with a card showing that screenshot", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    try {
      const p = page();
      p.flow.toggleMultiImageWithCooldown();
      await p.flow.handleScreenshotImage(jpeg(640, 480));
      vi.advanceTimersByTime(800);
      p.flow.toggleMultiImageWithCooldown();
      await waitUntil(() => p.cards().length === 2 && p.cards()[0]?.isAnswerEnd === true);
      expect(p.cards()[0]).toMatchObject({ role: 1, images: ["blob:brindlow://localhost/shot-1"], questionIsHtml: true });
      expect(p.cards()[0]!.answer).toContain("640 × 480 pixels");
    } finally {
      vi.useRealTimers();
    }
  });
});
