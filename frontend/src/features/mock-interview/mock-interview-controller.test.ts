// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeSocket } from "@/services/speech/testing/fake-socket";
import { activeMockSessionKey, writeActiveMockSession } from "@/services/mock-interview/active-session";
import { MockAsrClient } from "@/services/mock-interview/mock-asr-client";
import { MockInterviewError, type MockInterviewSession } from "@/services/mock-interview/mock-interview-service";
import type { TtsEvents } from "@/services/tts/tts-client";
import { isTtsInterrupted, makeTtsInterruptedError } from "@/services/tts/tts-errors";
import {
  blockLevel,
  MockInterviewController,
  mockInterviewTexts,
  type MockInterviewDependencies,
  type MockInterviewOptions,
  type PlayerLike,
  type RecorderLike,
  type TtsLike,
} from "./mock-interview-controller";

const USER = 7;
const POSITION = "Data Engineer";

class FakeTts implements TtsLike {
  static instances: FakeTts[] = [];
  handlers: TtsEvents = {};
  isConnected = false;
  spoken: string[] = [];
  /** The players set before each synthesis (null: the client keeps the audio). */
  players: unknown[] = [];
  /** What the next syntheses fail with, when set. */
  failWith: Error | null = null;
  constructor() {
    FakeTts.instances.push(this);
  }
  on<K extends keyof TtsEvents>(name: K, handler: TtsEvents[K]): void {
    this.handlers[name] = handler;
  }
  async connect(): Promise<void> {
    this.isConnected = true;
    this.handlers.onOpen?.();
  }
  async synthesize(text: string): Promise<Uint8Array> {
    this.spoken.push(text);
    if (this.failWith) {
      // A failed task leaves the synthesis connection closed; an interrupted one keeps it.
      if (!isTtsInterrupted(this.failWith)) this.isConnected = false;
      throw this.failWith;
    }
    return new Uint8Array([7]);
  }
  setAudioPlayer(player: unknown): void {
    this.players.push(player);
  }
  interruptCurrentTask(): void {}
  disconnect(): void {
    this.isConnected = false;
  }
  /** The service drops the connection. */
  drop(): void {
    this.isConnected = false;
    this.handlers.onClose?.();
  }
}

class FakeRecorder implements RecorderLike {
  onData: ((block: ArrayBuffer) => void) | null = null;
  starts = 0;
  startRecording = async (onData: (block: ArrayBuffer) => void) => {
    this.starts += 1;
    this.onData = onData;
  };
  stopRecording = () => {
    this.onData = null;
  };
  isRecordingActive = () => this.onData !== null;
}

/** Whole files the player was given (the phone path). */
const playedFiles: Uint8Array[] = [];
const player: PlayerLike = {
  playCompleteAudio: async (audio: Uint8Array) => {
    playedFiles.push(audio);
  },
  waitForPlaybackToEnd: async () => {},
  stopAudio: () => {},
};

function session(sessionId: number, position = POSITION): MockInterviewSession {
  return { sessionId, position, welcomeMessage: `Welcome ${sessionId}`, createdAt: new Date() };
}

function harness(options: Partial<MockInterviewOptions> = {}, overrides: Partial<MockInterviewDependencies> = {}) {
  const recorder = new FakeRecorder();
  let nextSession = 11;
  const deps: MockInterviewDependencies = {
    createAsr: (o) =>
      new MockAsrClient("ws://service/asr/stream", { ...o, transport: { createSocket: (url) => new FakeSocket(url) as unknown as WebSocket, region: () => "westus2" } }),
    createTts: () => new FakeTts(),
    createPlayer: () => player,
    createRecorder: () => recorder,
    createSession: vi.fn(async (position: string) => session(nextSession++, position)),
    sendMessage: vi.fn(async (_id: number, message: string, _duration: number, onChunk: (c: string) => void) => {
      onChunk("Reply to ");
      onChunk(message);
      return `Reply to ${message}`;
    }),
    fetchRecords: vi.fn(async () => ({ records: [], count: 0 })),
    fetchDetail: vi.fn(async () => ({ info: null, details: [] })),
    storage: localStorage,
    isMobile: () => false,
    now: () => Date.now(),
    ...overrides,
  };
  const errors: string[] = [];
  const controller = new MockInterviewController({ position: POSITION, userId: USER, onError: (e) => errors.push(e.message), ...options }, deps);
  const state = () => controller.getSnapshot();
  return { controller, deps, recorder, errors, state };
}

const asrSockets = () => FakeSocket.instances;
const lastAsr = () => FakeSocket.latest();
/** Lets promises and zero-delay work run. */
const settle = () => vi.advanceTimersByTimeAsync(0);

async function connectedHarness(options: Partial<MockInterviewOptions> = {}, overrides: Partial<MockInterviewDependencies> = {}) {
  const h = harness(options, overrides);
  h.controller.start();
  lastAsr().open();
  await settle();
  return h;
}

/** Starts recording and lets the service start the task. */
async function record(h: ReturnType<typeof harness>) {
  await h.controller.startRecording();
  lastAsr().receive({ header: { event: "task-started", task_id: "t" } });
  await vi.advanceTimersByTimeAsync(100);
}

const final = (text: string) => ({ header: { event: "result-generated", task_id: "t" }, payload: { output: { sentence: { text, sentence_end: true, end_time: 1, begin_time: 0 } } } });

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
  FakeSocket.instances = [];
  FakeTts.instances = [];
  playedFiles.length = 0;
});
afterEach(() => vi.useRealTimers());

describe("connecting and creating the session", () => {
  it("connects both, creates the session once both are connected, shows and reads the welcome, and stores it for the user", async () => {
    const h = await connectedHarness();
    expect(h.state().connectionStatus).toEqual({ asr: "connected", tts: "connected" });
    expect(h.deps.createSession).toHaveBeenCalledExactlyOnceWith(POSITION);
    expect(h.state().session?.sessionId).toBe(11);
    expect(h.state().messages.map((m) => [m.role, m.content])).toEqual([["assistant", "Welcome 11"]]);
    expect(FakeTts.instances[0]!.spoken).toEqual(["Welcome 11"]);
    expect(JSON.parse(localStorage.getItem(activeMockSessionKey)!)).toMatchObject({ userId: USER, position: POSITION, session: { sessionId: 11 } });
  });

  it("a failed creation is not tried again by itself", async () => {
    const h = await connectedHarness({}, { createSession: vi.fn(async () => Promise.reject(new Error("nope"))) });
    expect(h.state().error).toBe("nope");
    expect(h.errors).toEqual(["nope"]);
    FakeTts.instances[0]!.drop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.deps.createSession).toHaveBeenCalledTimes(1);
  });

  it("an invalid session id from the service fails the creation", async () => {
    const h = await connectedHarness({}, { createSession: vi.fn(async () => session(0)) });
    expect(h.state().session).toBeNull();
    expect(h.state().error).toBe("创建模拟面试会话失败: 无效的 sessionId (0)");
  });

  it("a session already in progress (1213) is restored from the service, another position's when none of this one is active", async () => {
    const refusal = Object.assign(new Error("Request failed with status code 400"), { response: { status: 400, data: { code: 1213, message: "in progress" } } });
    const h = await connectedHarness(
      {},
      {
        createSession: vi.fn(async () => Promise.reject(refusal)),
        fetchRecords: vi.fn(async () => ({
          records: [
            { id: 4, position: POSITION, status: 3, start_time: 100, end_time: 200 },
            { id: 5, position: "QA Engineer", status: 1, start_time: 300, end_time: 0 },
          ],
          count: 2,
        })),
        fetchDetail: vi.fn(async () => ({
          info: { position: "QA Engineer", start_time: 300, end_time: 0 },
          details: [
            { id: 1, type: 1, content: "Welcome back", create_time: 301 },
            { id: 2, type: 2, content: "My answer", create_time: 302 },
            { id: 3, type: 3, content: "report", create_time: 303 },
          ],
        })),
      },
    );
    expect(h.deps.fetchDetail).toHaveBeenCalledExactlyOnceWith(5);
    expect(h.state()).toMatchObject({ hasRestoredSession: true, error: null, session: { sessionId: 5, position: "QA Engineer", welcomeMessage: "Welcome back" } });
    expect(h.state().messages.map((m) => [m.id, m.role, m.content])).toEqual([
      ["restored-1", "assistant", "Welcome back"],
      ["restored-2", "user", "My answer"],
    ]);
    expect(h.state().session!.createdAt.getTime()).toBe(300_000);
    expect(h.errors).toEqual([]);
  });
});

describe("restoring the stored session when the page opens", () => {
  it.each([
    { name: "the same position", stored: { user: USER, position: POSITION, id: 21 }, options: {}, restored: true, kept: true },
    { name: "the same position and the expected id", stored: { user: USER, position: POSITION, id: 21 }, options: { allowSessionRestore: true, expectedSessionId: 21 }, restored: true, kept: true },
    { name: "another position (kept)", stored: { user: USER, position: "QA Engineer", id: 21 }, options: {}, restored: false, kept: true },
    { name: "the same position but another expected id", stored: { user: USER, position: POSITION, id: 21 }, options: { allowSessionRestore: true, expectedSessionId: 22 }, restored: false, kept: true },
    { name: "an expected id without restore allowed", stored: { user: USER, position: POSITION, id: 21 }, options: { expectedSessionId: 21 }, restored: false, kept: true },
    { name: "another user's (removed)", stored: { user: 8, position: POSITION, id: 21 }, options: {}, restored: false, kept: false },
  ])("$name", ({ stored, options, restored, kept }) => {
    writeActiveMockSession(stored.user, stored.position, session(stored.id, stored.position), [{ id: "a", role: "assistant", content: "Hello", timestamp: new Date(0) }]);
    const h = harness({ ...options, autoConnect: false });
    h.controller.start();
    expect(h.state().hasRestoredSession).toBe(restored);
    expect(h.state().session?.sessionId ?? null).toBe(restored ? 21 : null);
    expect(h.state().messages).toHaveLength(restored ? 1 : 0);
    expect(localStorage.getItem(activeMockSessionKey) !== null).toBe(kept);
    expect(asrSockets()).toEqual([]);
  });
});

describe("reconnection", () => {
  it("a recogniser that opens and fails at once backs off 1, 2, 4, 8 and 16 s, then asks for a manual reconnect; synthesis is left alone", async () => {
    const h = await connectedHarness();
    const delays = [1000, 2000, 4000, 8000, 16000];
    for (const [i, delay] of delays.entries()) {
      lastAsr().fail();
      lastAsr().finishClose(1006);
      expect(h.state().error).toBe(`Voice connection failed. Retrying (${i + 1}/5)`);
      expect(h.state().connectionStatus).toEqual({ asr: "connecting", tts: "connected" });
      const count = asrSockets().length;
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(asrSockets()).toHaveLength(count);
      await vi.advanceTimersByTimeAsync(1);
      expect(asrSockets()).toHaveLength(count + 1);
      lastAsr().open();
      await settle();
    }
    lastAsr().fail();
    lastAsr().finishClose(1006);
    expect(h.state().error).toBe(mockInterviewTexts.reconnectManually);
    expect(h.state().connectionStatus).toEqual({ asr: "error", tts: "connected" });
    expect(h.errors).toEqual([mockInterviewTexts.reconnectManually]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(asrSockets()).toHaveLength(delays.length + 1);
    expect(FakeTts.instances).toHaveLength(1);

    // Only the user's reconnect helps.
    void h.controller.reconnect();
    lastAsr().open();
    await settle();
    expect(h.state().connectionStatus).toEqual({ asr: "connected", tts: "connected" });
    expect(h.state().error).toBeNull();
  });

  it("the attempts count again from 0 once a task has started on the new connection", async () => {
    const h = await connectedHarness();
    for (const delay of [1000, 2000]) {
      lastAsr().fail();
      await vi.advanceTimersByTimeAsync(delay);
      lastAsr().open();
      await settle();
    }
    await record(h);
    lastAsr().fail();
    expect(h.state().error).toBe("Voice connection failed. Retrying (1/5)");
    const count = asrSockets().length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(asrSockets()).toHaveLength(count + 1);
  });

  it("a recogniser closed after its task finished reconnects at once, without an error or a count", async () => {
    const h = await connectedHarness();
    await record(h);
    h.controller.stopRecording();
    lastAsr().receive({ header: { event: "task-finished", task_id: "t" } });
    lastAsr().finishClose(1000);
    expect(asrSockets()).toHaveLength(2);
    expect(h.state().error).toBeNull();
    expect(h.state().connectionStatus.asr).toBe("connecting");
    lastAsr().open();
    await settle();
    expect(h.state().connectionStatus.asr).toBe("connected");
    expect(h.errors).toEqual([]);
  });

  it("a dropped synthesis connection reconnects it alone", async () => {
    const h = await connectedHarness();
    FakeTts.instances[0]!.drop();
    expect(h.state().connectionStatus).toEqual({ asr: "connected", tts: "connecting" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(FakeTts.instances).toHaveLength(2);
    expect(h.state().connectionStatus).toEqual({ asr: "connected", tts: "connected" });
    expect(asrSockets()).toHaveLength(1);
  });

  it("a synthesis connection that drops at once backs off 1, 2 and 4 s; a synthesis that succeeds counts again from 0", async () => {
    const h = await connectedHarness();
    for (const [i, delay] of [1000, 2000, 4000].entries()) {
      FakeTts.instances.at(-1)!.drop();
      expect(h.state().error).toBe(`Voice connection failed. Retrying (${i + 1}/5)`);
      const count = FakeTts.instances.length;
      await vi.advanceTimersByTimeAsync(delay - 1);
      expect(FakeTts.instances).toHaveLength(count);
      await vi.advanceTimersByTimeAsync(1);
      expect(FakeTts.instances).toHaveLength(count + 1);
    }
    await h.controller.playTTS("Hello again");
    FakeTts.instances.at(-1)!.drop();
    expect(h.state().error).toBe("Voice connection failed. Retrying (1/5)");
    expect(asrSockets()).toHaveLength(1);
  });

  it("pressing record while the recognition connection is still opening opens no second one", async () => {
    const h = harness();
    h.controller.start();
    await settle();
    expect(asrSockets()).toHaveLength(1);
    void h.controller.startRecording();
    await settle();
    expect(asrSockets()).toHaveLength(1);
    expect(h.state().isRecording).toBe(false);
    lastAsr().open();
    await settle();
    await record(h);
    expect(asrSockets()).toHaveLength(1);
    expect(h.state().isRecording).toBe(true);
  });

  it("an idle page keeps its recognition connection", async () => {
    const h = await connectedHarness();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(asrSockets()).toHaveLength(1);
    expect(h.state().connectionStatus.asr).toBe("connected");
  });
});

describe("turns", () => {
  it("two finals in one recording become two turns, each sent 1 s after its final with the seconds since the recording began", async () => {
    const h = await connectedHarness();
    await record(h);
    await vi.advanceTimersByTimeAsync(2900);
    lastAsr().receive(final("First answer."));
    expect(h.state().pendingTranscript).toBe("First answer.");
    await vi.advanceTimersByTimeAsync(999);
    expect(h.deps.sendMessage).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(h.state().pendingTranscript).toBe("");
    await vi.advanceTimersByTimeAsync(2000);
    lastAsr().receive(final("  Second answer.  "));
    await vi.advanceTimersByTimeAsync(1000);
    const calls = vi.mocked(h.deps.sendMessage).mock.calls.map(([id, message, duration]) => [id, message, duration]);
    expect(calls).toEqual([
      [11, "First answer.", 4],
      [11, "Second answer.", 7],
    ]);
    expect(h.state().messages.map((m) => [m.role, m.content, m.duration])).toEqual([
      ["assistant", "Welcome 11", undefined],
      ["user", "First answer.", 4],
      ["assistant", "Reply to First answer.", undefined],
      ["user", "Second answer.", 7],
      ["assistant", "Reply to Second answer.", undefined],
    ]);
    expect(FakeTts.instances[0]!.spoken).toEqual(["Welcome 11", "Reply to First answer.", "Reply to Second answer."]);
  });

  it("the microphone's blocks go to the recogniser while its task runs, and set the level from 16-bit samples", async () => {
    const h = await connectedHarness();
    await record(h);
    expect(h.recorder.starts).toBe(1);
    const block = new Int16Array([6400, -6400, 6400, -6400]).buffer;
    h.recorder.onData!(block);
    expect(lastAsr().binaryFrames()).toHaveLength(1);
    expect(h.state().audioLevel).toBeCloseTo(0.5);
    h.controller.stopRecording();
    expect(h.state()).toMatchObject({ isRecording: false, audioLevel: 0 });
    expect(h.recorder.isRecordingActive()).toBe(false);
  });

  it("a turn for an interview that has ended starts a new session", async () => {
    const ended = new MockInterviewError("面试已结束", 1001, 400);
    const h = await connectedHarness({}, { sendMessage: vi.fn(async () => Promise.reject(ended)) });
    await record(h);
    lastAsr().receive(final("An answer."));
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.deps.createSession).toHaveBeenCalledTimes(2);
    expect(h.state().session?.sessionId).toBe(12);
    expect(h.state().error).toBe(mockInterviewTexts.sessionEnded);
    expect(h.state().messages.map((m) => m.content)).toEqual(["Welcome 12"]);
    expect(h.errors).toEqual([]);
  });

  it("the recogniser's session-ended failure stops the microphone and starts a new session", async () => {
    const h = await connectedHarness();
    await record(h);
    lastAsr().receive({ header: { event: "task-failed", error_code: "ASRSessionEnded", error_message: "ended" } });
    await settle();
    expect(h.recorder.isRecordingActive()).toBe(false);
    expect(h.state().session?.sessionId).toBe(12);
    expect(h.state().error).toBe("Voice connection failed. Retrying (1/5)");
  });

  it("leaving the page aborts the turn in flight and keeps the stored session", async () => {
    let signal: AbortSignal | null = null;
    const h = await connectedHarness({}, {
      sendMessage: vi.fn((_i: number, _m: string, _d: number, _c: (c: string) => void, s: AbortSignal) => {
        signal = s;
        return new Promise<string>(() => {});
      }),
    });
    await record(h);
    lastAsr().receive(final("An answer."));
    await vi.advanceTimersByTimeAsync(1000);
    expect(signal!.aborted).toBe(false);
    h.controller.dispose();
    expect(signal!.aborted).toBe(true);
    expect(JSON.parse(localStorage.getItem(activeMockSessionKey)!).session.sessionId).toBe(11);
    expect(lastAsr().readyState).toBe(FakeSocket.CLOSING);
  });

  it.each([
    { name: "in flight", sentBeforeReset: true },
    { name: "waiting for its second", sentBeforeReset: false },
  ])("a session reset aborts the turn $name; nothing of it reaches the new session", async ({ sentBeforeReset }) => {
    let signal: AbortSignal | null = null;
    let lateChunk: ((content: string) => void) | null = null;
    let finishTurn: ((text: string) => void) | null = null;
    const h = await connectedHarness({}, {
      sendMessage: vi.fn((_i: number, _m: string, _d: number, onChunk: (c: string) => void, s: AbortSignal) => {
        signal = s;
        lateChunk = onChunk;
        return new Promise<string>((resolve) => (finishTurn = resolve));
      }),
    });
    await record(h);
    lastAsr().receive(final("An answer."));
    if (sentBeforeReset) {
      await vi.advanceTimersByTimeAsync(1000);
      expect(h.state().isLoading).toBe(true);
    }
    lastAsr().receive({ header: { event: "task-failed", error_code: "ASRSessionEnded", error_message: "ended" } });
    await settle();
    expect(h.state().session?.sessionId).toBe(12);
    await vi.advanceTimersByTimeAsync(1000);
    if (sentBeforeReset) {
      expect(signal!.aborted).toBe(true);
      lateChunk!("Late reply");
      finishTurn!("Late reply");
      await settle();
    } else {
      expect(h.deps.sendMessage).not.toHaveBeenCalled();
    }
    expect(h.state().messages.map((m) => m.content)).toEqual(["Welcome 12"]);
    expect(h.state().isLoading).toBe(false);
    expect(FakeTts.instances.flatMap((t) => t.spoken)).not.toContain("Late reply");
  });

  it("disconnecting without keeping the session forgets it and its stored copy", async () => {
    const h = await connectedHarness();
    h.controller.disconnect({ preserveSession: false });
    expect(h.state()).toMatchObject({ session: null, messages: [], connectionStatus: { asr: "disconnected", tts: "disconnected" } });
    expect(localStorage.getItem(activeMockSessionKey)).toBeNull();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(asrSockets()).toHaveLength(1);
  });
});

describe("reading aloud", () => {
  it.each([
    { name: "streams into the page's player", mobile: false, players: ["player"], files: 0 },
    { name: "on a phone, plays the whole file", mobile: true, players: [null], files: 1 },
  ])("$name", async ({ mobile, players, files }) => {
    const h = await connectedHarness({}, { isMobile: () => mobile });
    const tts = FakeTts.instances[0]!;
    expect(tts.spoken).toEqual(["Welcome 11"]);
    expect(tts.players.map((p) => (p === player ? "player" : p))).toEqual(players);
    expect(playedFiles).toHaveLength(files);
    expect(h.state().isPlaying).toBe(false);
  });

  it.each([
    { name: "a failure while reconnecting is allowed is not reported, and synthesis reconnects", reconnect: true, error: new Error("TTS任务失败"), reported: [], status: "connecting" },
    { name: "a failure without reconnection is reported", reconnect: false, error: new Error("TTS任务失败"), reported: ["TTS任务失败"], status: "error" },
    { name: "an interruption is never reported", reconnect: false, error: makeTtsInterruptedError(), reported: [], status: "connected" },
  ])("$name", async ({ reconnect, error, reported, status }) => {
    const h = harness({ autoConnect: reconnect });
    h.controller.start();
    if (!reconnect) void h.controller.initializeConnections();
    lastAsr().open();
    await settle();
    const tts = FakeTts.instances[0]!;
    tts.failWith = error;
    await h.controller.playTTS("Read this");
    expect(tts.spoken).toEqual(["Welcome 11", "Read this"]);
    expect(h.errors).toEqual(reported);
    expect(h.state().isPlaying).toBe(false);
    expect(h.state().connectionStatus.tts).toBe(status);
  });
});

describe("blockLevel", () => {
  it.each([
    [[0, 0], 0],
    [[12800, -12800], 1],
    [[32767, -32768], 1],
    [[3200, -3200, 0, 0], 0.125],
    // Low bytes that would read as large signed 8-bit values do not raise the level.
    [[0x00ff, -0x00ff], 255 / 12800],
  ])("samples %j give %f", (samples, level) => {
    expect(blockLevel(new Int16Array(samples).buffer)).toBeCloseTo(level, 6);
  });
});
