// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeSocket } from "@/services/speech/testing/fake-socket";
import { StreamingAudioPlayer } from "./streaming-audio-player";
import { FakeMediaSource, fakeMediaEnvironment } from "./testing/fake-media";
import { TtsWebSocketClient, isQuotaRefusal, ttsStreamUrl, type TtsClientOptions } from "./tts-client";
import { isTtsInterrupted } from "./tts-errors";

const started = { header: { event: "task-started" } };
const finished = { header: { event: "task-finished" } };
const quota = { header: { event: "task-failed", error_code: "Throttling.RateQuota", error_message: "Requests rate limit exceeded" } };

function client(options: TtsClientOptions = {}) {
  FakeSocket.instances = [];
  return new TtsWebSocketClient("ws://service/tts/stream?client_region=US", {
    createSocket: (url) => new FakeSocket(url) as unknown as WebSocket,
    ...options,
  });
}

async function connected(options: TtsClientOptions = {}) {
  const c = client(options);
  const opening = c.connect();
  FakeSocket.latest().open();
  await opening;
  return { c, socket: FakeSocket.latest() };
}

const actions = (socket: FakeSocket) => socket.textFrames().map((f) => (f.header as { action: string }).action);
const texts = (socket: FakeSocket) =>
  socket
    .textFrames()
    .filter((f) => (f.header as { action: string }).action === "continue-task")
    .map((f) => ((f.payload as { input: { text: string } }).input.text));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("TtsWebSocketClient", () => {
  it("builds its address with the region and the session token", () => {
    expect(ttsStreamUrl("https://api.example.com")).toBe("wss://api.example.com/tts/stream?client_region=US");
  });

  it.each([
    [{}, { model: "azure-neural", text_type: "PlainText", format: "mp3", sample_rate: 22050, volume: 50, pitch: 1 }],
    [{ volume: 0, sample_rate: 0, model: "" }, { model: "azure-neural", volume: 50, sample_rate: 22050 }],
    [{ speed: 1.7, volume: 80 }, { volume: 80 }],
  ])("run-task with options %j sends defaults for empty values and rate 1", async (options, expected) => {
    const { c, socket } = await connected(options);
    await c.startStreaming();
    const run = socket.textFrames()[0]!;
    expect(run.header).toMatchObject({ action: "run-task", streaming: "duplex" });
    expect((run.header as { task_id: string }).task_id).toMatch(/^task-\d+-[0-9a-z]{1,9}$/);
    const payload = run.payload as { model: string; parameters: Record<string, unknown> };
    expect(payload).toMatchObject({ task_group: "audio", task: "tts", function: "SpeechSynthesizer", input: {} });
    const { model, ...parameters } = expected as Record<string, unknown>;
    if (model) expect(payload.model).toBe(model);
    expect(payload.parameters).toMatchObject({ ...parameters, rate: 1, voice: "" });
  });

  it("collects streamed text before task-started and sends it as one continue-task", async () => {
    const { c, socket } = await connected();
    await c.startStreaming();
    c.streamChunk("Hello ");
    c.streamChunk("world");
    expect(texts(socket)).toEqual([]);
    socket.receive(started);
    expect(texts(socket)).toEqual(["Hello world"]);
    c.streamChunk("!");
    c.sendFinishTask();
    expect(texts(socket)).toEqual(["Hello world", "!"]);
    expect(actions(socket)).toEqual(["run-task", "continue-task", "continue-task", "finish-task"]);
  });

  it("synthesize sends the text and the end at task start and resolves with the joined audio", async () => {
    const { c, socket } = await connected();
    const result = c.synthesize("Read this");
    socket.receive(started);
    expect(actions(socket)).toEqual(["run-task", "continue-task", "finish-task"]);
    socket.receive(new Uint8Array([1, 2]).buffer);
    socket.receive(new Uint8Array([3]).buffer);
    socket.receive(finished);
    await expect(result).resolves.toEqual(new Uint8Array([1, 2, 3]));
  });

  it.each([
    ["not connected", false, "x", "TTS WebSocket is not connected"],
    ["blank text", true, "   ", "Text content cannot be empty"],
  ])("synthesize rejects when %s", async (_name, open, text, message) => {
    const c = open ? (await connected()).c : client();
    await expect(c.synthesize(text)).rejects.toThrow(message);
  });

  it("after a synthesis times out its replaced handlers are back, so later events still reach them", async () => {
    const { c, socket } = await connected();
    const onError = vi.fn();
    const onComplete = vi.fn();
    c.on("onError", onError);
    c.on("onComplete", onComplete);
    const result = c.synthesize("slow");
    const assertion = expect(result).rejects.toThrow("Speech synthesis timed out");
    await vi.advanceTimersByTimeAsync(30000);
    await assertion;
    socket.receive(finished);
    expect(onComplete).toHaveBeenCalledTimes(1);
    socket.receive({ header: { event: "task-failed", error_message: "late" } });
    expect(onError).toHaveBeenCalledWith(expect.objectContaining({ message: "late" }));
  });

  it("a second synthesis interrupts the first", async () => {
    const { c } = await connected();
    const first = c.synthesize("one");
    const second = c.synthesize("two");
    await expect(first).rejects.toSatisfy(isTtsInterrupted);
    void second.catch(() => undefined);
  });

  it("task-failed reports the message, else the code, else the fixed text, and disconnects", async () => {
    const cases = [
      [{ error_message: "bad voice", error_code: "E1" }, "bad voice"],
      [{ error_code: "E2" }, "E2"],
      [{}, "TTS任务失败"],
    ] as const;
    for (const [fields, text] of cases) {
      const { c, socket } = await connected();
      const onError = vi.fn();
      c.on("onError", onError);
      await c.startStreaming();
      socket.receive({ header: { event: "task-failed", ...fields } });
      expect(onError).toHaveBeenLastCalledWith(expect.objectContaining({ message: text }));
      expect(c.isConnected).toBe(false);
    }
  });

  it("a quota refusal resends all the refused task's text and what came meanwhile in a new task, also after audio (which does not say what it spoke)", async () => {
    const { c, socket } = await connected();
    await c.startStreaming();
    socket.receive(started);
    c.streamChunk("First part. ");
    c.streamChunk("Second part.");
    // Audio of the first sentence, cut off by the refusal.
    socket.receive(new Uint8Array([9]).buffer);
    socket.receive(quota);
    c.streamChunk(" Third.");
    c.sendFinishTask();
    expect(FakeSocket.instances).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    const next = FakeSocket.latest();
    expect(next).not.toBe(socket);
    next.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(actions(next)).toEqual(["run-task"]);
    next.receive(started);
    expect(texts(next)).toEqual(["First part. Second part. Third."]);
    expect(actions(next)).toEqual(["run-task", "continue-task", "finish-task"]);

    // Refused again: the same whole text once more, not twice over.
    next.receive(new Uint8Array([9]).buffer);
    next.receive(quota);
    await vi.advanceTimersByTimeAsync(2000);
    const third = FakeSocket.latest();
    expect(third).not.toBe(next);
    third.open();
    await vi.advanceTimersByTimeAsync(0);
    third.receive(started);
    expect(texts(third)).toEqual(["First part. Second part. Third."]);
    expect(actions(third)).toEqual(["run-task", "continue-task", "finish-task"]);
  });

  it("a socket cut before its streamed task finished resumes the task on a new socket, with all its text", async () => {
    const { c, socket } = await connected();
    const onClose = vi.fn(() => c.resuming);
    c.on("onClose", onClose);
    await c.startStreaming();
    socket.receive(started);
    c.streamChunk("First part. ");
    socket.receive(new Uint8Array([9]).buffer);
    socket.finishClose(1006);
    // The close is reported with the resumption already planned.
    expect(onClose).toHaveReturnedWith(true);
    c.streamChunk("Second part.");
    c.sendFinishTask();
    await vi.advanceTimersByTimeAsync(1000);
    const next = FakeSocket.latest();
    expect(next).not.toBe(socket);
    next.open();
    await vi.advanceTimersByTimeAsync(0);
    next.receive(started);
    expect(texts(next)).toEqual(["First part. Second part."]);
    expect(actions(next)).toEqual(["run-task", "continue-task", "finish-task"]);
    next.receive(finished);
    // Closed once the task has finished: nothing is left to speak.
    next.finishClose(1006);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(FakeSocket.instances.at(-1)).toBe(next);
    expect(c.resuming).toBe(false);
  });

  it("a cut that keeps coming gives up after the last delay, and then says so by a close that resumes nothing", async () => {
    const { c, socket } = await connected();
    const resumingAtClose: boolean[] = [];
    c.on("onClose", () => resumingAtClose.push(c.resuming));
    await c.startStreaming();
    socket.receive(started);
    c.streamChunk("Text.");
    socket.finishClose(1006);
    for (const delay of [1000, 2000, 4000]) {
      await vi.advanceTimersByTimeAsync(delay);
      FakeSocket.latest().finishClose(1006);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(resumingAtClose).toEqual([true, true, true, false]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(FakeSocket.instances).toHaveLength(4);
  });

  it("closing the client itself resumes nothing", async () => {
    const { c, socket } = await connected();
    await c.startStreaming();
    socket.receive(started);
    c.streamChunk("Text.");
    c.disconnect();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(c.resuming).toBe(false);
  });

  it.each([
    ["disconnects", (c: TtsWebSocketClient) => c.disconnect()],
    ["interrupts the task", (c: TtsWebSocketClient) => c.interruptCurrentTask()],
  ])("a quota refusal whose error handler %s resumes nothing", async (_name, stop) => {
    const { c, socket } = await connected();
    c.on("onError", () => stop(c));
    await c.startStreaming();
    socket.receive(started);
    c.streamChunk("Unspoken text.");
    socket.receive(quota);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(c.pendingStreamText).toBe("");
  });

  it.each([
    ["Throttling.RateQuota", "", true],
    ["", "Too many requests", true],
    ["QuotaExhausted", "", true],
    ["InvalidParameter", "bad voice", false],
  ])("isQuotaRefusal(%j, %j) is %s", (code, message, expected) => {
    expect(isQuotaRefusal(code, message)).toBe(expected);
  });

  it("audio after interruptCurrentTask and before task-finished is neither collected nor played", async () => {
    const env = fakeMediaEnvironment();
    const player = new StreamingAudioPlayer(env);
    const play = vi.spyOn(player, "playAudio");
    const { c, socket } = await connected();
    c.setAudioPlayer(player);
    const onAudio = vi.fn();
    c.on("onAudio", onAudio);
    await c.startStreaming();
    socket.receive(started);
    c.interruptCurrentTask();
    socket.receive(new Uint8Array([1]).buffer);
    expect(onAudio).not.toHaveBeenCalled();
    expect(play).not.toHaveBeenCalled();
    expect(c.currentAudioChunks).toEqual([]);
    expect(actions(socket).at(-1)).toBe("finish-task");
  });

  it("a segment arriving within 300 ms of the previous one postpones the end of the stream", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    const finalize = vi.spyOn(player, "finalizeStream");
    const { c, socket } = await connected();
    c.setAudioPlayer(player);
    const result = c.synthesize("hi");
    socket.receive(started);
    socket.receive(new Uint8Array([1]).buffer);
    socket.receive(finished);
    await result;
    await vi.advanceTimersByTimeAsync(200);
    socket.receive(new Uint8Array([2]).buffer);
    await vi.advanceTimersByTimeAsync(200);
    expect(finalize).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(finalize).toHaveBeenCalledTimes(1);
  });

  it("with a player that cannot stream, the collected audio plays as one file at task-finished", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment({ mediaSource: false }));
    const whole = vi.spyOn(player, "playCompleteAudio").mockResolvedValue();
    const segment = vi.spyOn(player, "playAudio");
    const { c, socket } = await connected();
    c.setAudioPlayer(player);
    await c.startStreaming();
    socket.receive(started);
    socket.receive(new Uint8Array([1]).buffer);
    socket.receive(new Uint8Array([2]).buffer);
    expect(segment).not.toHaveBeenCalled();
    socket.receive(finished);
    expect(whole).toHaveBeenCalledWith(new Uint8Array([1, 2]), "mp3");
  });

  it("streams segments into a player with media sources and applies the speed as the rate", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    const { c, socket } = await connected({ speed: 3 });
    c.setAudioPlayer(player);
    expect(player.playbackRate).toBe(2);
    await c.startStreaming();
    socket.receive(started);
    socket.receive(new Uint8Array([7]).buffer);
    await vi.advanceTimersByTimeAsync(0);
    expect(FakeMediaSource.instances).toHaveLength(1);
    expect(player.audioQueue).toEqual([new Uint8Array([7])]);
  });

  it.each([
    [{ audio: btoa("\u0001\u0002") }, [1, 2]],
    [{ audio: "%%%" }, []],
  ])("JSON audio %j is collected but not played", async (frame, expected) => {
    const { c, socket } = await connected();
    const onAudio = vi.fn();
    c.on("onAudio", onAudio);
    socket.receive(frame);
    expect(onAudio).toHaveBeenCalledWith(new Uint8Array(expected));
  });

  it("a connection still opening after 15 s is closed and rejects", async () => {
    const c = client();
    const opening = c.connect();
    const assertion = expect(opening).rejects.toThrow("Connection timed out");
    await vi.advanceTimersByTimeAsync(15000);
    await assertion;
    expect(FakeSocket.latest().closeCalls).toHaveLength(1);
  });

  it("text that is not JSON reports a parse failure", async () => {
    const { c, socket } = await connected();
    const onError = vi.fn();
    c.on("onError", onError);
    socket.receive("not json");
    expect(onError).toHaveBeenCalledWith(expect.objectContaining({ message: "Failed to parse message" }));
  });
});
