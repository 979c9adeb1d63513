// @vitest-environment jsdom
// The image flow's rules with fake timers and a fake host: the gate, the
// multi-image state, the screenshot request guard and the pending capture,
// the cool-downs of the two toggles, remote commands, the screenshot card and
// the read-aloud side of the image-answer stream.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SpokenTextLog } from "@/features/questions/spoken-echo";
import type { SessionMessage } from "@/features/questions/session-message";
import { StreamPatchQueue } from "@/features/answers/stream-patch";
import { clampAutoScreenshotInterval, isWithinToggleCooldown, readAutoScreenshotInterval, shouldUseNativeAutoScreenshot } from "./auto-screenshot";
import { ImageQuestions, type ImageNotice } from "./image-questions";
import type { ReadAloudClient } from "./image-read-aloud";
import { multiImageState, nonNegativeInt } from "./multi-image-state";
import { createScreenshotCard, safeImageAddress, screenshotQuestionHtml } from "./screenshot-card";
import { createScreenshotGate, subscribeUntilDisposed } from "./screenshot-gate";
import { uploadNotConfirmedText, uploadScreenshot } from "./upload";
import { visionToolOptions } from "./vision-stream";

afterEach(() => vi.useRealTimers());

describe("createScreenshotGate", () => {
  it("hands out a signal only while open, aborts it on close, and a fresh one when opened again", () => {
    const gate = createScreenshotGate(7);
    expect(gate.recordId).toBe(7);
    expect(gate.acquire()).toBeNull();
    gate.setActive(true);
    const first = gate.acquire()!;
    gate.setActive(true);
    expect(gate.acquire()).toBe(first);
    gate.setActive(false);
    expect(first.aborted).toBe(true);
    expect(gate.acquire()).toBeNull();
    gate.setActive(false);
    gate.setActive(true);
    expect(gate.acquire()).not.toBe(first);
    expect(gate.acquire()!.aborted).toBe(false);
  });
});

describe("subscribeUntilDisposed", () => {
  function source() {
    let handler: ((e: string) => void) | null = null;
    let resolve!: (unsubscribe: () => void) => void;
    let reject!: (error: unknown) => void;
    const released = vi.fn();
    const subscribe = (h: (e: string) => void) => {
      handler = h;
      return new Promise<() => void>((res, rej) => {
        resolve = res;
        reject = rej;
      });
    };
    return { subscribe, emit: (e: string) => handler?.(e), resolve: () => resolve(released), reject: (e: unknown) => reject(e), released };
  }

  it("forwards events until disposed, calls onReady once in place and releases on dispose", async () => {
    const s = source();
    const events: string[] = [];
    const ready = vi.fn();
    const dispose = subscribeUntilDisposed(s.subscribe, (e) => events.push(e), ready);
    s.emit("early");
    s.resolve();
    await Promise.resolve();
    expect(ready).toHaveBeenCalledOnce();
    s.emit("a");
    dispose();
    s.emit("late");
    expect(events).toEqual(["early", "a"]);
    expect(s.released).toHaveBeenCalledOnce();
  });

  it("releases a subscription that resolves after disposal, and reports failures only while not disposed", async () => {
    const s = source();
    const ready = vi.fn();
    subscribeUntilDisposed(s.subscribe, () => undefined, ready)();
    s.resolve();
    await Promise.resolve();
    expect(s.released).toHaveBeenCalledOnce();
    expect(ready).not.toHaveBeenCalled();

    const failing = source();
    const onError = vi.fn();
    subscribeUntilDisposed(failing.subscribe, () => undefined, undefined, onError);
    failing.reject("no host");
    await Promise.resolve();
    await Promise.resolve();
    expect(onError).toHaveBeenCalledWith("no host");

    const late = source();
    const lateError = vi.fn();
    subscribeUntilDisposed(late.subscribe, () => undefined, undefined, lateError)();
    late.reject("no host");
    await Promise.resolve();
    await Promise.resolve();
    expect(lateError).not.toHaveBeenCalled();
  });
});

describe("multiImageState and nonNegativeInt", () => {
  it.each([
    [0, 0, "empty", false],
    [3, 0, "ready", true],
    [3, 1, "uploading", false],
    [0, 2, "uploading", false],
    [2.9, -1, "ready", true],
    [Number.NaN, Number.POSITIVE_INFINITY, "empty", false],
    ["3", null, "empty", false],
    [0.5, 0.5, "empty", false],
  ] as const)("imageCount %s, uploadingCount %s → %s", (imageCount, uploadingCount, type, canSubmit) => {
    expect(multiImageState({ imageCount, uploadingCount })).toEqual({ type, canSubmit });
  });

  it("floors finite numbers and raises them to 0; anything else is 0", () => {
    expect([3.7, -2, 0, Number.NaN, Infinity, "4", undefined, null].map(nonNegativeInt)).toEqual([3, 0, 0, 0, 0, 0, 0, 0]);
  });
});

describe("the periodic-screenshot rules", () => {
  it("clamp the interval, read the stored one and tell the toggle cool-down", () => {
    expect([0, 5, 10, 10.4, 45, 61, 1000, Number.NaN, "20", "x", undefined].map(clampAutoScreenshotInterval)).toEqual([10, 10, 10, 10, 45, 60, 60, 30, 20, 30, 30]);
    expect(readAutoScreenshotInterval({ getItem: () => "45" })).toBe(45);
    expect(readAutoScreenshotInterval({ getItem: () => null })).toBe(30);
    expect(
      readAutoScreenshotInterval({
        getItem: () => {
          throw new Error("denied");
        },
      }),
    ).toBe(30);
    expect([isWithinToggleCooldown(1500, 1000), isWithinToggleCooldown(1900, 1000), isWithinToggleCooldown(100, 0)]).toEqual([true, false, false]);
  });

  it.each([
    [{ isWrittenTest: true, isDesktopEnvironment: true, isMobile: false, recordStatus: 1 }, true],
    [{ isWrittenTest: false, isDesktopEnvironment: true, isMobile: false, recordStatus: 1 }, false],
    [{ isWrittenTest: true, isDesktopEnvironment: false, isMobile: false, recordStatus: 1 }, false],
    [{ isWrittenTest: true, isDesktopEnvironment: true, isMobile: true, recordStatus: 1 }, false],
    [{ isWrittenTest: true, isDesktopEnvironment: true, isMobile: false, recordStatus: 4 }, false],
  ])("may run for %o: %s", (conditions, expected) => {
    expect(shouldUseNativeAutoScreenshot({ ...conditions, inProgressStatus: 1 })).toBe(expected);
  });
});

describe("visionToolOptions", () => {
  const off = { deepThink: false, webSearch: false, calculator: false, codeInterpreter: false, imageProcess: false };
  it.each([
    [off, { deep_think: false, enable_web_search: false, enable_calculator: false, enable_image_process: false }],
    [{ ...off, deepThink: true, calculator: true, imageProcess: true }, { deep_think: true, enable_web_search: false, enable_calculator: true, enable_image_process: true }],
    [{ ...off, webSearch: true, imageProcess: true }, { deep_think: false, enable_web_search: true, enable_calculator: false, enable_image_process: false }],
    [{ ...off, codeInterpreter: true, calculator: true }, { deep_think: true, enable_web_search: false, enable_calculator: false, enable_image_process: false, enable_code_interpreter: true }],
  ])("%o → %o", (switches, body) => {
    expect(visionToolOptions(switches)).toEqual(body);
  });
});

describe("the screenshot card", () => {
  it("uses only blob: and https addresses, escaped inside the snippet", () => {
    expect(["blob:brindlow://localhost/x", "https://img.example/a.jpg", " https://img.example/b.jpg "].map(safeImageAddress)).toEqual([
      "blob:brindlow://localhost/x",
      "https://img.example/a.jpg",
      "https://img.example/b.jpg",
    ]);
    expect(["javascript:alert(1)", "http://img.example/a.jpg", "data:image/jpeg;base64,AA", "/relative.jpg", ""].map(safeImageAddress)).toEqual([null, null, null, null, null]);
    expect(screenshotQuestionHtml('https://img.example/a.jpg?x="><script>alert(1)</script>&y=1')).toBe(
      '<img src="https://img.example/a.jpg?x=&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;y=1" alt="Assessment screenshot" style="max-width:100%">',
    );
    const refused = createScreenshotCard(["http://plain.example/a.jpg"], { role: 1, isAnswerEnd: false, stage: "aiThinking" });
    expect(refused).toMatchObject({ question: "", images: [], questionIsHtml: true, fromVision: true });
  });
});

describe("uploadScreenshot", () => {
  it("posts the JPEG as the field file named screenshot.jpg with a 45 s time-out and returns the address", async () => {
    const post = vi.fn(async () => ({ image_url: "https://img.example/s.jpg" }));
    const signal = new AbortController().signal;
    expect(await uploadScreenshot(new Blob([new Uint8Array([1])], { type: "image/jpeg" }), signal, post)).toBe("https://img.example/s.jpg");
    const [path, form, options] = post.mock.calls[0] as unknown as [string, FormData, { timeoutMs: number }];
    expect(path).toBe("/copilot/screenshot");
    const file = form.get("file") as File;
    expect([file.name, file.type, options.timeoutMs]).toEqual(["screenshot.jpg", "image/jpeg", 45_000]);
  });

  it("throws for a reply without a text address and for an abandoned upload", async () => {
    const blob = new Blob([new Uint8Array([1])]);
    await expect(uploadScreenshot(blob, new AbortController().signal, async () => ({ image_url: 5 }))).rejects.toThrow(uploadNotConfirmedText);
    const aborted = new AbortController();
    aborted.abort();
    const post = vi.fn();
    await expect(uploadScreenshot(blob, aborted.signal, post)).rejects.toBeDefined();
    expect(post).not.toHaveBeenCalled();
  });
});

/** The flow with a scriptable host, an upload that waits for the test and a card list. */
function flow(
  options: { upload?: (blob: Blob, signal: AbortSignal) => Promise<string>; speech?: ReadAloudClient; readAloud?: boolean; fetch?: typeof fetch; spoken?: SpokenTextLog } = {},
) {
  let list: SessionMessage[] = [];
  const apply = (update: (l: SessionMessage[]) => SessionMessage[]) => {
    list = update(list);
  };
  const queue = new StreamPatchQueue(apply);
  const notices: ImageNotice[] = [];
  const calls: { command: string; args: unknown }[] = [];
  let captureReply: () => Promise<unknown> = async () => null;
  const instance = new ImageQuestions({
    recordId: 7,
    apply,
    queueStreamPatch: queue.queueStreamPatch,
    notify: (n) => notices.push(n),
    invoke: (command, args) => {
      calls.push({ command, args });
      return command === "capture_fullscreen" ? captureReply() : Promise.resolve(null);
    },
    upload: options.upload ?? (() => new Promise<string>(() => undefined)),
    reportImage: async () => undefined,
    createObjectUrl: () => "blob:brindlow://localhost/shot",
    revokeObjectUrl: () => undefined,
    isOnline: () => true,
    log: () => undefined,
    storage: { getItem: () => null },
    // The toggles' monotonic clock, moved by the fake timers.
    now: () => Date.now(),
    ...(options.speech ? { speech: () => options.speech!, readAloud: () => options.readAloud === true } : {}),
    ...(options.spoken ? { spoken: options.spoken } : {}),
    ...(options.fetch ? { visionTransport: { baseUrl: "https://service.example", headers: () => ({}), fetch: options.fetch } } : {}),
  });
  instance.setGateActive(true);
  return {
    instance,
    cards: () => list,
    notices,
    captures: () => calls.filter((c) => c.command === "capture_fullscreen").length,
    calls,
    setCaptureReply: (reply: () => Promise<unknown>) => (captureReply = reply),
  };
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe("requestScreenshot", () => {
  beforeEach(() => vi.useFakeTimers());

  it("captures once for two requests within a second, and again after the image arrived and the second passed", async () => {
    const f = flow();
    expect(f.instance.requestScreenshot("fullscreen")).toBe(true);
    expect(f.instance.requestScreenshot("fullscreen")).toBe(false);
    expect(f.instance.getSnapshot().pendingCapture).toBe("fullscreen");
    void f.instance.handleScreenshotImage([0xff, 0xd8]);
    expect(f.instance.getSnapshot().pendingCapture).toBeNull();
    expect(f.instance.requestScreenshot("fullscreen")).toBe(false);
    vi.advanceTimersByTime(1000);
    expect(f.instance.requestScreenshot("fullscreen")).toBe(true);
    expect(f.captures()).toBe(2);
  });

  it("refuses while a capture is pending, and a failed capture clears it without a card", async () => {
    const f = flow();
    let fail!: (error: unknown) => void;
    f.setCaptureReply(() => new Promise((_, reject) => (fail = reject)));
    f.instance.requestScreenshot();
    vi.advanceTimersByTime(1500);
    expect(f.instance.requestScreenshot()).toBe(false);
    fail("No screens found");
    await settle();
    expect(f.instance.getSnapshot().pendingCapture).toBeNull();
    expect(f.cards()).toEqual([]);
    expect(f.instance.requestScreenshot()).toBe(true);
  });

  it("clears the pending capture a few seconds after the command resolved without an image", async () => {
    const f = flow();
    f.instance.requestScreenshot();
    await settle();
    vi.advanceTimersByTime(4999);
    expect(f.instance.getSnapshot().pendingCapture).toBe("fullscreen");
    vi.advanceTimersByTime(1);
    expect(f.instance.getSnapshot().pendingCapture).toBeNull();
    expect(f.instance.requestScreenshot()).toBe(true);
  });

  it("clears the pending capture when the gate closes and when an image arrives while it is closed", async () => {
    const f = flow();
    f.setCaptureReply(() => new Promise(() => undefined));
    f.instance.requestScreenshot();
    f.instance.setGateActive(false);
    expect(f.instance.getSnapshot().pendingCapture).toBeNull();

    // A request made while the gate is closed (a shortcut, say): its image is dropped, and so is the pending capture.
    const dropped = flow();
    dropped.instance.setGateActive(false);
    dropped.setCaptureReply(() => new Promise(() => undefined));
    dropped.instance.requestScreenshot();
    expect(dropped.instance.getSnapshot().pendingCapture).toBe("fullscreen");
    await dropped.instance.handleScreenshotImage([1, 2, 3]);
    expect(dropped.cards()).toEqual([]);
    expect(dropped.instance.getSnapshot().pendingCapture).toBeNull();
  });

  it("handles remote commands: accepted once per identifier, refused with a warning while busy", async () => {
    const f = flow();
    const command = (id?: string) => ({ type: "command", content: { command: "screenshot", action: "fullscreen", ...(id ? { command_id: id } : {}) } });
    expect(f.instance.handleRemoteCommand(command("r1"))).toBe(true);
    expect(f.instance.handleRemoteCommand(command("r2"))).toBe(true);
    expect(f.instance.handleRemoteCommand(command("r1"))).toBe(true);
    expect(f.instance.handleRemoteCommand({ type: "command", content: { command: "answer_now", action: "submit" } })).toBe(false);
    expect(f.captures()).toBe(1);
    expect(f.notices).toEqual([
      { kind: "info", text: "Remote screenshot request received." },
      { kind: "warning", text: "A screenshot is already being processed." },
    ]);
  });
});

describe("multi-image mode and periodic screenshots", () => {
  beforeEach(() => vi.useFakeTimers());

  it("toggles multi-image mode once for two presses within 800 ms", () => {
    const f = flow();
    f.instance.toggleMultiImageWithCooldown();
    vi.advanceTimersByTime(500);
    f.instance.toggleMultiImageWithCooldown();
    expect(f.instance.getSnapshot().multiImageMode).toBe(true);
    vi.advanceTimersByTime(300);
    f.instance.toggleMultiImageWithCooldown();
    expect(f.instance.getSnapshot().multiImageMode).toBe(false);
    expect(f.notices.map((n) => n.text)).toEqual([
      "Multi-image question started. Keep taking screenshots, then click “Finish and ask”",
      "No images collected. Multi-image mode exited",
    ]);
  });

  it("stays in the mode while an upload is in flight and warns with the count", async () => {
    const f = flow();
    f.instance.toggleMultiImageMode();
    void f.instance.handleScreenshotImage([1]);
    void f.instance.handleScreenshotImage([2]);
    expect(f.instance.getSnapshot().uploadingCount).toBe(2);
    expect(f.cards().map((c) => [c.role, c.isAnswerEnd, c.visionProgressStage])).toEqual([
      [2, true, "uploading"],
      [2, true, "uploading"],
    ]);
    f.instance.toggleMultiImageMode();
    expect(f.instance.getSnapshot().multiImageMode).toBe(true);
    expect(f.notices.at(-1)).toEqual({ kind: "warning", text: "2 image(s) still uploading. Please finish after upload completes" });
    f.instance.leavePage();
    expect(f.instance.getSnapshot()).toMatchObject({ multiImageMode: false, uploadingCount: 0, imageCount: 0 });
  });

  it("ignores an auto-screenshot toggle 500 ms after the last; 900 ms later it acts; it never runs with multi-image mode", async () => {
    vi.setSystemTime(10_000);
    const f = flow();
    f.instance.setAutoScreenshotAllowed(true);
    f.instance.toggleAutoScreenshot();
    expect(f.instance.getSnapshot().autoScreenshotRunning).toBe(true);
    expect(f.calls.at(-1)).toEqual({ command: "start_auto_screenshot_capture", args: { intervalSeconds: 30 } });
    vi.advanceTimersByTime(500);
    f.instance.toggleAutoScreenshot();
    expect(f.instance.getSnapshot().autoScreenshotRunning).toBe(true);
    vi.advanceTimersByTime(400);
    f.instance.toggleAutoScreenshot();
    expect(f.instance.getSnapshot().autoScreenshotRunning).toBe(false);
    expect(f.calls.at(-1)?.command).toBe("stop_auto_screenshot_capture");

    // Multi-image mode is refused while the series runs, and the series while the mode is on.
    vi.advanceTimersByTime(900);
    f.instance.toggleAutoScreenshot();
    f.instance.toggleMultiImageMode();
    expect(f.instance.getSnapshot().multiImageMode).toBe(false);
    vi.advanceTimersByTime(900);
    f.instance.toggleAutoScreenshot();
    f.instance.toggleMultiImageMode();
    vi.advanceTimersByTime(900);
    const starts = f.calls.filter((c) => c.command === "start_auto_screenshot_capture").length;
    f.instance.toggleAutoScreenshot();
    expect(f.calls.filter((c) => c.command === "start_auto_screenshot_capture").length).toBe(starts);
    expect(f.notices.map((n) => n.text)).toEqual([
      "Auto screenshot enabled, every 30 seconds",
      "Auto screenshot disabled",
      "Auto screenshot enabled, every 30 seconds",
      "Multi-image mode and auto screenshot cannot run together",
      "Auto screenshot disabled",
      "Multi-image question started. Keep taking screenshots, then click “Finish and ask”",
      "Multi-image mode and auto screenshot cannot run together",
    ]);
  });

  it("restarts a running series with a new interval, and stops it without a notice when it may no longer run", async () => {
    vi.setSystemTime(10_000);
    const f = flow();
    f.instance.setAutoScreenshotAllowed(true);
    f.instance.toggleAutoScreenshot();
    f.instance.setAutoScreenshotInterval(45);
    expect(f.calls.at(-1)).toEqual({ command: "start_auto_screenshot_capture", args: { intervalSeconds: 45 } });
    const noticeCount = f.notices.length;
    f.instance.setAutoScreenshotAllowed(false);
    expect(f.instance.getSnapshot().autoScreenshotRunning).toBe(false);
    expect(f.calls.at(-1)?.command).toBe("stop_auto_screenshot_capture");
    expect(f.notices).toHaveLength(noticeCount);
  });
});

/** An event-stream reply the test feeds piece by piece. */
function streamingFetch() {
  const streams: ReadableStreamDefaultController<Uint8Array>[] = [];
  const fetchFn = vi.fn(async (_url: string, init?: RequestInit) => {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        streams.push(controller);
        init?.signal?.addEventListener("abort", () => controller.error(new DOMException("aborted", "AbortError")));
      },
    });
    return new Response(body, { status: 200, headers: { "content-type": "text/event-stream" } });
  });
  const encoder = new TextEncoder();
  return {
    fetch: fetchFn as unknown as typeof fetch,
    send: (index: number, data: unknown) => streams[index]!.enqueue(encoder.encode(`data: ${typeof data === "string" ? data : JSON.stringify(data)}\n\n`)),
    close: (index: number) => streams[index]!.close(),
    opened: () => streams.length,
  };
}

function fakeSpeech() {
  const log: string[] = [];
  const handlers: Partial<Record<"onClose" | "onTaskFinished", () => void>> = {};
  const client: ReadAloudClient = {
    startStreaming: async () => void log.push("start"),
    streamChunk: (text) => void log.push(`chunk:${text}`),
    sendFinishTask: () => void log.push("finish"),
    disconnect: () => void log.push("disconnect"),
    on: (name, handler) => void (handlers[name] = handler),
    resuming: false,
  };
  /** The service cut the socket (the client resuming the task, or giving up), or finished the task. */
  const closed = (resuming = false) => {
    (client as { resuming: boolean }).resuming = resuming;
    handlers.onClose?.();
  };
  return { client, log, closed, taskFinished: () => handlers.onTaskFinished?.() };
}

async function until(check: () => boolean) {
  // Lets the stream's reads run without moving the clock.
  for (let i = 0; i < 200 && !check(); i++) await vi.advanceTimersByTimeAsync(0);
  expect(check()).toBe(true);
}

describe("reading an image answer aloud", () => {
  beforeEach(() => vi.useFakeTimers());

  it("passes every answer piece on and sends finish-task 600 ms after the closing piece", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true });
    const done = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    s.send(0, { type: "answer", content: "Hello ", is_end: false });
    s.send(0, { type: "answer", content: "", is_end: false });
    s.send(0, { type: "answer", content: "world", is_end: true });
    await until(() => speech.log.includes("chunk:world"));
    await vi.advanceTimersByTimeAsync(599);
    expect(speech.log).not.toContain("finish");
    await vi.advanceTimersByTimeAsync(1);
    expect(speech.log).toEqual(["disconnect", "start", "chunk:Hello ", "chunk:world", "finish"]);
    s.send(0, "[DONE]");
    await done;
    expect(speech.log.filter((e) => e === "finish")).toHaveLength(1);
    expect(f.cards()[0]).toMatchObject({ answer: "Hello world", isAnswerEnd: true, role: 1, images: ["https://img.example/a.jpg"] });
  });

  it("sends finish-task at once, and once, when [DONE] comes first", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true });
    const done = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    s.send(0, { type: "answer", content: "Hi", is_end: false });
    s.send(0, "[DONE]");
    await done;
    expect(speech.log).toEqual(["disconnect", "start", "chunk:Hi", "finish"]);
  });

  it("tells the user when the synthesis client gives up on a cut socket before the answer was read, and only then", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true });
    const interrupted = { kind: "warning", text: "Reading aloud stopped: the connection to the speech service was lost." };
    const first = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    s.send(0, { type: "answer", content: "Half of it", is_end: false });
    await until(() => speech.log.includes("chunk:Half of it"));
    // A cut the client resumes is no news; one it gives up on is.
    speech.closed(true);
    expect(f.notices).toEqual([]);
    speech.closed(false);
    expect(f.notices).toEqual([interrupted]);
    // The answer goes on streaming into its card; no second notice, no finish-task for a task that is gone.
    s.send(0, { type: "answer", content: " and the rest", is_end: true });
    await vi.advanceTimersByTimeAsync(600);
    s.send(0, "[DONE]");
    await first;
    speech.closed();
    expect(f.notices).toEqual([interrupted]);
    expect(f.cards()[0]).toMatchObject({ answer: "Half of it and the rest", isAnswerEnd: true });

    // A socket that closes after its task finished was read whole: nothing to tell.
    f.notices.length = 0;
    const second = f.instance.sendVisionRequest(["https://img.example/b.jpg"], false);
    await until(() => s.opened() === 2);
    s.send(1, { type: "answer", content: "All", is_end: true });
    s.send(1, "[DONE]");
    await second;
    speech.taskFinished();
    speech.closed();
    expect(f.notices).toEqual([]);
  });

  it("finishes reading aloud when the stream closes without \"[DONE]\", but not after an error event", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true });
    const first = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    s.send(0, { type: "answer", content: "Hi", is_end: false });
    s.close(0);
    await first;
    expect(speech.log).toEqual(["disconnect", "start", "chunk:Hi", "finish"]);
    speech.log.length = 0;
    const second = f.instance.sendVisionRequest(["https://img.example/b.jpg"], false);
    await until(() => s.opened() === 2);
    s.send(1, { type: "answer", content: "Ho", is_end: false });
    s.send(1, { code: 5, message: "x" });
    s.close(1);
    await second;
    expect(speech.log).not.toContain("finish");
  });

  it("writes what it reads aloud to the page's spoken-text log, newest reading first, and nothing while read aloud is off", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const spoken = new SpokenTextLog(() => Date.now());
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true, spoken });
    const first = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    s.send(0, { type: "answer", content: "A hash map ", is_end: false });
    s.send(0, { type: "answer", content: "stores values by key.", is_end: true });
    s.send(0, "[DONE]");
    await first;
    expect(spoken.texts()).toEqual(["A hash map stores values by key."]);

    const second = f.instance.sendVisionRequest(["https://img.example/b.jpg"], false);
    await until(() => s.opened() === 2);
    s.send(1, { type: "answer", content: "The second answer.", is_end: true });
    s.send(1, "[DONE]");
    await second;
    expect(spoken.texts()).toEqual(["The second answer.", "A hash map stores values by key."]);

    const quiet = new SpokenTextLog(() => Date.now());
    const g = flow({ fetch: s.fetch, speech: speech.client, readAloud: false, spoken: quiet });
    const third = g.instance.sendVisionRequest(["https://img.example/c.jpg"], false);
    await until(() => s.opened() === 3);
    s.send(2, { type: "answer", content: "Not read.", is_end: true });
    s.send(2, "[DONE]");
    await third;
    expect(quiet.texts()).toEqual([]);
  });

  it("lets only the newest request touch the speech client", async () => {
    const s = streamingFetch();
    const speech = fakeSpeech();
    const f = flow({ fetch: s.fetch, speech: speech.client, readAloud: true });
    const older = f.instance.sendVisionRequest(["https://img.example/a.jpg"], false);
    await until(() => s.opened() === 1);
    const newer = f.instance.sendVisionRequest(["https://img.example/b.jpg"], false);
    await until(() => s.opened() === 2);
    speech.log.length = 0;
    // The older answer goes on streaming into its own card, silently; its error and end leave the reading alone.
    s.send(0, { type: "answer", content: "old", is_end: true });
    s.send(0, { code: 5, message: "x" });
    s.send(0, "[DONE]");
    await older;
    s.send(1, { type: "answer", content: "new", is_end: true });
    await until(() => speech.log.includes("chunk:new"));
    await vi.advanceTimersByTimeAsync(600);
    s.send(1, "[DONE]");
    await newer;
    expect(speech.log).toEqual(["chunk:new", "finish"]);
    expect(f.cards().map((c) => [c.answer, c.answerError])).toEqual([
      ["new", undefined],
      ["old", "x"],
    ]);
  });
});

describe("triple-click status", () => {
  it("tells once that the first corner was taken, however often the host repeats the phase", () => {
    const f = flow();
    const status = (phase: string) => f.instance.setTripleClickStatus({ enabled: true, monitoring: true, phase: phase as never, message: null });
    status("ready");
    status("waiting-second-point");
    status("waiting-second-point");
    status("capturing");
    status("ready");
    expect(f.notices).toEqual([{ kind: "info", text: "First corner marked. Triple-click the opposite corner of the region." }]);
    status("waiting-second-point");
    expect(f.notices).toHaveLength(2);
  });
});
