// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ClientError } from "@/services/error-messages";
import { AsrSessionManager, reconnectDelayMs, type AsrSessionEvents, type AsrSessionOptions } from "./asr-session-manager";
import { FakeSocket, installFakeSockets } from "./testing/fake-socket";

const TOKEN = `bw_${"Q".repeat(43)}`;

type Recorded = { type: keyof AsrSessionEvents; payload?: unknown };

let manager: AsrSessionManager;
let events: Recorded[];

function create(options: AsrSessionOptions = { languageCode: "en-US" }): AsrSessionManager {
  manager = new AsrSessionManager(options, { transportOptions: { region: () => "westus2" } });
  events = [];
  for (const type of ["onSentence", "onSentenceEnd", "onStop", "onError"] as const) {
    manager.emitter.on(type, (payload: unknown) => events.push(payload === undefined ? { type } : { type, payload }));
  }
  return manager;
}

function runTaskOf(socket: FakeSocket) {
  const frame = socket.textFrames().find((f) => (f.header as { action?: string }).action === "run-task");
  if (!frame) throw new Error("no run-task sent");
  return frame as { header: { action: string; task_id: string; streaming: string }; payload: Record<string, unknown> };
}

/** Opens the socket and answers "run-task" with "task-started". */
function startTask(socket: FakeSocket, continuous = false): string {
  socket.open();
  const taskId = runTaskOf(socket).header.task_id;
  socket.receive({ header: { event: "task-started", task_id: taskId, ...(continuous ? { audio_stream_mode: "continuous" } : {}) } });
  return taskId;
}

function sentence(fields: Record<string, unknown>) {
  return { header: { event: "result-generated", task_id: "t" }, payload: { output: { sentence: { begin_time: 0, ...fields } } } };
}

function ofType(type: keyof AsrSessionEvents) {
  return events.filter((e) => e.type === type).map((e) => e.payload);
}

function chunk(tag: number): Int8Array {
  return new Int8Array([tag, tag]);
}

function binaryTags(socket: FakeSocket): number[] {
  return socket.binaryFrames().map((frame) => (frame as Int8Array)[0]!);
}

beforeEach(() => {
  // Before the fake clock: jsdom schedules its storage event on a timer.
  window.localStorage.setItem("authing_token", TOKEN);
  vi.useFakeTimers();
  installFakeSockets();
});

afterEach(() => {
  manager?.destroy();
  vi.useRealTimers();
});

describe("AsrSessionManager: starting the task", () => {
  it("opens nothing until audio or preconnect; then sends run-task with the exact fields", () => {
    create({ languageCode: "zh-CN", languageName: "Chinese", recordId: 1234, position: "Backend engineer", interviewEndpointing: true });
    expect(FakeSocket.instances).toHaveLength(0);
    manager.preconnect();
    const socket = FakeSocket.latest();
    const url = new URL(socket.url);
    expect(url.pathname).toBe("/asr/stream");
    expect([...url.searchParams]).toEqual([
      ["client_region", "US"],
      ["token", TOKEN],
      ["language_code", "zh-CN"],
      ["language", "Chinese"],
      ["record_id", "1234"],
      ["position", "Backend engineer"],
    ]);
    socket.open();
    const runTask = runTaskOf(socket);
    expect(runTask.header.task_id).toMatch(/^[0-9a-f]{32}$/);
    expect(runTask).toEqual({
      header: { action: "run-task", task_id: runTask.header.task_id, streaming: "duplex" },
      payload: {
        task_group: "audio",
        task: "asr",
        function: "recognition",
        parameters: {
          format: "pcm",
          sample_rate: 16000,
          disfluency_removal_enabled: false,
          punctuation_prediction_enabled: true,
          semantic_punctuation_enabled: false,
          max_sentence_silence: 1000,
          interview_endpointing: true,
          azure_region: "westus2",
          direct_speech_protocol: 2,
        },
        language_code: "zh-CN",
        input: {},
      },
    });
  });

  it("leaves interview_endpointing out unless it is exactly true", () => {
    create({ languageCode: "en-US", interviewEndpointing: false });
    manager.preconnect();
    FakeSocket.latest().open();
    expect(runTaskOf(FakeSocket.latest()).payload.parameters).not.toHaveProperty("interview_endpointing");
  });

  it("sends audio queued before task-started in order after it, then every chunk at once", () => {
    create();
    manager.sendAudio(chunk(1));
    const socket = FakeSocket.latest();
    manager.sendAudio(chunk(2));
    socket.open();
    manager.sendAudio(chunk(3));
    expect(socket.binaryFrames()).toEqual([]);
    socket.receive({ header: { event: "task-started", task_id: runTaskOf(socket).header.task_id } });
    expect(binaryTags(socket)).toEqual([1, 2, 3]);
    manager.sendAudio(chunk(4));
    expect(binaryTags(socket)).toEqual([1, 2, 3, 4]);
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it("a service error report is passed on and changes nothing", () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket);
    socket.receive({ error: "Speech service error" });
    manager.sendAudio(chunk(5));
    expect(ofType("onError")).toEqual([new Error("Speech service error")]);
    expect(binaryTags(socket)).toEqual([5]);
  });
});

describe("AsrSessionManager: sentences", () => {
  it("partials and the final of one index share an identifier; finals without index count 0, 1, 2", () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket);
    socket.receive(sentence({ text: "What is", index: 3, end_time: null, sentence_end: false }));
    socket.receive(sentence({ text: "What is a hash", index: 3, end_time: null, sentence_end: false, prefetch: true }));
    socket.receive(sentence({ text: "What is a hash map?", index: 3, end_time: 1800, sentence_end: true }));
    socket.receive(sentence({ text: "First", end_time: null }));
    socket.receive(sentence({ text: "First.", end_time: 0 }));
    socket.receive(sentence({ text: "Second.", sentence_end: true }));
    socket.receive(sentence({ text: "Third.", end_time: 10 }));
    const partials = ofType("onSentence") as { id: string; content: string; prefetch: boolean }[];
    const finals = ofType("onSentenceEnd") as { id: string; content: string }[];
    const prefix = partials[0]!.id.slice(0, 32);
    expect(prefix).toMatch(/^[0-9a-f]{32}$/);
    expect(partials).toEqual([
      { id: `${prefix}_3`, content: "What is", prefetch: false },
      { id: `${prefix}_3`, content: "What is a hash", prefetch: true },
      { id: `${prefix}_0`, content: "First", prefetch: false },
    ]);
    expect(finals).toEqual([
      { id: `${prefix}_3`, content: "What is a hash map?" },
      { id: `${prefix}_0`, content: "First." },
      { id: `${prefix}_1`, content: "Second." },
      { id: `${prefix}_2`, content: "Third." },
    ]);
  });

  it("a heartbeat sentence, a result without a sentence and unknown events produce no event", () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket);
    socket.receive(sentence({ text: "", end_time: null, heartbeat: true }));
    socket.receive(sentence({ text: "ignored", end_time: 5, heartbeat: true }));
    socket.receive({ header: { event: "result-generated" }, payload: {} });
    socket.receive({ header: { event: "something-new" } });
    socket.receive(new ArrayBuffer(4));
    expect(events).toEqual([]);
  });

  it("identifiers never repeat across reconnects and tasks, even though the stream's index restarts", () => {
    create();
    manager.preconnect();
    const ids: string[] = [];
    for (let round = 0; round < 3; round++) {
      const socket = FakeSocket.latest();
      startTask(socket);
      // The stream numbers its sentences itself in some tasks and not in others.
      if (round % 2 === 0) {
        socket.receive(sentence({ text: "one", index: 0, end_time: 1 }));
        socket.receive(sentence({ text: "two", index: 1, end_time: 2 }));
      } else {
        socket.receive(sentence({ text: "one", end_time: 1 }));
        socket.receive(sentence({ text: "two", end_time: 2 }));
      }
      socket.finishClose(1006);
      vi.advanceTimersByTime(reconnectDelayMs(1));
    }
    for (const e of ofType("onSentenceEnd") as { id: string }[]) ids.push(e.id);
    expect(ids).toHaveLength(6);
    expect(new Set(ids).size).toBe(6);
  });
});

describe("AsrSessionManager: reconnecting", () => {
  it("waits 1, 2 and 4 s after three unexpected closes in a row; a task-started in between starts again at 1 s", () => {
    create();
    manager.preconnect();
    startTask(FakeSocket.latest());

    const waitFor = (delay: number) => {
      const before = FakeSocket.instances.length;
      vi.advanceTimersByTime(delay - 1);
      expect(FakeSocket.instances.length, `nothing before ${delay} ms`).toBe(before);
      vi.advanceTimersByTime(1);
      expect(FakeSocket.instances.length, `a new socket at ${delay} ms`).toBe(before + 1);
    };
    for (const delay of [1000, 2000, 4000]) {
      FakeSocket.latest().finishClose(1006);
      waitFor(delay);
    }
    startTask(FakeSocket.latest());
    FakeSocket.latest().finishClose(1006);
    waitFor(1000);
    expect(ofType("onStop")).toHaveLength(4);
  });

  it("makes five attempts (1, 2, 4, 8, 16 s), then stays blocked and drops audio until preconnect", () => {
    create();
    manager.preconnect();
    FakeSocket.latest().fail();
    FakeSocket.latest().finishClose(1006);
    const delays: number[] = [];
    let elapsed = 0;
    for (let i = 0; i < 10; i++) {
      const before = FakeSocket.instances.length;
      // Step through time until the next socket appears (or give up after a minute).
      let waited = 0;
      while (FakeSocket.instances.length === before && waited < 60000) {
        vi.advanceTimersByTime(500);
        waited += 500;
      }
      if (FakeSocket.instances.length === before) break;
      elapsed += waited;
      delays.push(waited);
      FakeSocket.latest().fail();
      FakeSocket.latest().finishClose(1006);
    }
    expect(delays).toEqual([1000, 2000, 4000, 8000, 16000]);
    expect(elapsed).toBe(31000);
    expect(manager.isBlocked).toBe(true);
    expect(vi.getTimerCount()).toBe(0);

    manager.sendAudio(chunk(1));
    expect(FakeSocket.instances).toHaveLength(6);
    manager.preconnect();
    expect(FakeSocket.instances).toHaveLength(7);
    expect(manager.isBlocked).toBe(false);
    const errors = ofType("onError") as Error[];
    expect(errors).toHaveLength(6);
    expect(errors.every((e) => e instanceof ClientError && e.i18nKey === "error.client.speechServiceFailed")).toBe(true);
    expect(errors[0]!.message).toBe("Failed to connect to the speech recognition service");
  });

  it("task-failed reports the service's message, blocks, drops audio meanwhile and reconnects", () => {
    create();
    manager.sendAudio(chunk(1));
    const first = FakeSocket.latest();
    startTask(first);
    first.receive({ header: { event: "task-failed", error_message: "Recognition task failed" } });
    expect(ofType("onError")).toEqual([new Error("Recognition task failed")]);
    expect(first.readyState).toBe(FakeSocket.CLOSING);
    manager.sendAudio(chunk(2));
    vi.advanceTimersByTime(1000);
    const second = FakeSocket.latest();
    expect(second).not.toBe(first);
    manager.sendAudio(chunk(3));
    startTask(second);
    expect(binaryTags(second)).toEqual([3]);
    // The first socket's late close reaches nobody.
    first.finishClose(1000);
    expect(ofType("onStop")).toEqual([]);
  });

  it("tells when it recognises and when a fault took its stream: a failed task, a transport error, an unexpected close", () => {
    create();
    const told: string[] = [];
    manager.emitter.on("onReady", () => told.push("onReady"));
    manager.emitter.on("onLost", () => told.push("onLost"));
    const states = () => told;
    manager.preconnect();
    startTask(FakeSocket.latest());
    expect(states()).toEqual(["onReady"]);
    FakeSocket.latest().receive({ header: { event: "task-failed", error_message: "Recognition task failed" } });
    expect(states()).toEqual(["onReady", "onLost"]);
    vi.advanceTimersByTime(1000);
    startTask(FakeSocket.latest());
    FakeSocket.latest().fail();
    FakeSocket.latest().finishClose(1006);
    expect(states()).toEqual(["onReady", "onLost", "onReady", "onLost"]);
    vi.advanceTimersByTime(1000);
    startTask(FakeSocket.latest());
    FakeSocket.latest().finishClose(1006);
    expect(states()).toEqual(["onReady", "onLost", "onReady", "onLost", "onReady", "onLost"]);
    // The page's own stop is no loss.
    vi.advanceTimersByTime(1000);
    startTask(FakeSocket.latest());
    manager.stopSession();
    expect(states()).toEqual(["onReady", "onLost", "onReady", "onLost", "onReady", "onLost", "onReady"]);
  });

  it.each([
    { frame: { header: { event: "task-failed" }, error_message: "top-level text" }, text: "top-level text" },
    { frame: { header: { event: "task-failed" } }, text: "ASR任务失败" },
  ])("a task-failed without a header message reports $text", ({ frame, text }) => {
    create();
    manager.preconnect();
    startTask(FakeSocket.latest());
    FakeSocket.latest().receive(frame);
    expect((ofType("onError")[0] as Error).message).toBe(text);
  });

  it("the authorisation time-out arrives as a task failure and is retried", () => {
    create();
    manager.preconnect();
    FakeSocket.latest().open();
    vi.advanceTimersByTime(30000);
    expect(ofType("onError")).toEqual([new Error("Speech authorization timed out")]);
    vi.advanceTimersByTime(1000);
    expect(FakeSocket.instances).toHaveLength(2);
  });

  it('a "direct-speech" instruction moves the audio to the provider and its transcripts arrive as sentences', () => {
    create();
    manager.sendAudio(chunk(1));
    const control = FakeSocket.latest();
    control.open();
    control.receive({ header: { event: "direct-speech", task_id: "x" }, direct: { provider: "elevenlabs", token: "short", language: "en-US" } });
    const provider = FakeSocket.latest();
    expect(new URL(provider.url).pathname).toBe("/v1/speech-to-text/realtime");
    provider.open();
    provider.receive({ message_type: "session_started" });
    manager.sendAudio(chunk(2));
    const audio = provider.textFrames().map((f) => atob(f.audio_base_64 as string).charCodeAt(0));
    expect(audio).toEqual([1, 2]);
    expect(control.binaryFrames()).toEqual([]);
    provider.receive({ message_type: "committed_transcript", text: "What is a hash map?" });
    expect(ofType("onSentenceEnd")).toEqual([expect.objectContaining({ content: "What is a hash map?" })]);
  });

  it("a provider that refuses the session ends in its error and a retry instead of a hang", () => {
    create();
    manager.preconnect();
    const control = FakeSocket.latest();
    control.open();
    control.receive({ header: { event: "direct-speech", task_id: "x" }, direct: { provider: "elevenlabs", token: "short" } });
    FakeSocket.latest().open();
    FakeSocket.latest().receive({ message_type: "auth_error", error: "token expired" });
    expect(ofType("onError")).toEqual([new Error("Speech provider rejected the session")]);
    vi.advanceTimersByTime(1000);
    expect(FakeSocket.instances).toHaveLength(3);
  });
});

describe("AsrSessionManager: finishing and stopping", () => {
  it("finishSession on a task that is not continuous stops at once and returns nothing", () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    const taskId = startTask(socket, false);
    expect(manager.finishSession()).toBeUndefined();
    expect(socket.textFrames().at(-1)).toEqual({ header: { action: "finish-task", task_id: taskId, streaming: "duplex" }, payload: { input: {} } });
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    socket.finishClose();
    vi.advanceTimersByTime(60000);
    expect(events).toEqual([{ type: "onStop" }]);
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it("finishSession on a continuous task waits for the final result and task-finished, and drops new audio meanwhile", async () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    const taskId = startTask(socket, true);
    const finished = vi.fn();
    const wait = manager.finishSession()!;
    expect(manager.finishSession()).toBe(wait);
    void wait.then(finished);
    expect(socket.textFrames().filter((f) => (f.header as { action: string }).action === "finish-task")).toEqual([
      { header: { action: "finish-task", task_id: taskId, streaming: "duplex" }, payload: { input: {} } },
    ]);
    manager.sendAudio(chunk(9));
    socket.receive(sentence({ text: "Last words.", index: 0, end_time: 900, sentence_end: true }));
    await Promise.resolve();
    expect(finished).not.toHaveBeenCalled();
    socket.receive({ header: { event: "task-finished", task_id: taskId } });
    await wait;
    expect(events.map((e) => e.type)).toEqual(["onSentenceEnd", "onStop"]);
    expect(socket.binaryFrames()).toEqual([]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { name: "nothing arrives within 10 s", act: () => vi.advanceTimersByTime(10000), text: "Speech final result timed out" },
    { name: "the socket closes", act: (s: FakeSocket) => s.finishClose(1006), text: "Speech connection closed before final result" },
    { name: "the socket fails", act: (s: FakeSocket) => s.fail(), text: "Speech connection failed while finishing" },
    { name: "the task fails", act: (s: FakeSocket) => s.receive({ header: { event: "task-failed", error_message: "flush failed" } }), text: "flush failed" },
    { name: "the task fails without text", act: (s: FakeSocket) => s.receive({ header: { event: "task-failed" } }), text: "NLS stop failed" },
  ])("the finish wait ends with an error and no reconnect when $name", async ({ act, text }) => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket, true);
    const wait = manager.finishSession()!;
    if (text !== "Speech final result timed out") vi.advanceTimersByTime(9999);
    act(socket);
    await expect(wait).resolves.toBeUndefined();
    expect(events).toEqual([{ type: "onError", payload: new Error(text) }, { type: "onStop" }]);
    vi.advanceTimersByTime(60000);
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it("stopSession sends finish-task for a running task, closes without a reconnect and resolves a finish wait", async () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket, true);
    const wait = manager.finishSession()!;
    manager.stopSession();
    await expect(wait).resolves.toBeUndefined();
    socket.finishClose(1000);
    vi.advanceTimersByTime(60000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(events).toEqual([{ type: "onStop" }]);
    // The next audio opens a new stream.
    manager.sendAudio(chunk(1));
    expect(FakeSocket.instances).toHaveLength(2);
  });

  it("stopSession(false, false) keeps a block and emits nothing", () => {
    create();
    manager.preconnect();
    FakeSocket.latest().fail();
    manager.stopSession(false, false);
    expect(manager.isBlocked).toBe(true);
    expect(events.map((e) => e.type)).toEqual(["onError"]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("destroy closes the stream, cancels a pending reconnect and forgets the listeners", () => {
    create();
    manager.preconnect();
    const socket = FakeSocket.latest();
    startTask(socket);
    socket.finishClose(1006);
    expect(vi.getTimerCount()).toBe(1);
    manager.preconnect();
    const second = FakeSocket.latest();
    manager.destroy();
    expect(second.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
    second.finishClose(1006);
    manager.sendAudio(chunk(1));
    manager.preconnect();
    vi.advanceTimersByTime(60000);
    expect(FakeSocket.instances).toHaveLength(2);
    expect(manager.emitter.listenerCount("onStop")).toBe(0);
    expect(manager.isDestroyed).toBe(true);
  });

  it("writes no socket address and no frame carrying the token to the console", () => {
    const spies = (["log", "info", "warn", "error", "debug"] as const).map((level) => vi.spyOn(console, level).mockImplementation(() => {}));
    create({ languageCode: "en-US", recordId: 7 });
    manager.sendAudio(chunk(1));
    let socket = FakeSocket.latest();
    socket.fail();
    socket.finishClose(1006);
    vi.advanceTimersByTime(1000);
    socket = FakeSocket.latest();
    socket.open();
    socket.receive("garbage");
    vi.advanceTimersByTime(2000);
    socket = FakeSocket.latest();
    startTask(socket, true);
    socket.receive({ error: "oops" });
    void manager.finishSession();
    socket.finishClose(1006);
    const printed = spies.flatMap((spy) => spy.mock.calls.flat()).map((arg) => {
      try {
        return typeof arg === "string" ? arg : JSON.stringify(arg) ?? String(arg);
      } catch {
        return String(arg);
      }
    });
    expect(printed.filter((text) => text.includes(TOKEN) || text.includes("/asr/stream"))).toEqual([]);
  });
});
