// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeSocket } from "@/services/speech/testing/fake-socket";
import { speechAuthorizationTimeoutMs } from "@/services/speech/speech-transport";
import { MockAsrClient, mockAsrConnectTimeoutMs, type MockAsrCloseInfo, type MockAsrResult } from "./mock-asr-client";

beforeEach(() => {
  vi.useFakeTimers();
  FakeSocket.instances = [];
});
afterEach(() => vi.useRealTimers());

function client() {
  const asr = new MockAsrClient("ws://service/asr/stream?client_region=US", {
    speechScene: "mock",
    position: "Data Engineer",
    languageCode: "en-US",
    transport: { createSocket: (url) => new FakeSocket(url) as unknown as WebSocket, region: () => "westus2" },
  });
  const seen = { results: [] as MockAsrResult[], errors: [] as { message: string; code?: string }[], closes: [] as MockAsrCloseInfo[], started: 0, finished: 0 };
  asr.on("onResult", (r) => seen.results.push(r));
  asr.on("onError", (e) => seen.errors.push({ message: e.message, code: (e as { code?: string }).code }));
  asr.on("onClose", (info) => seen.closes.push({ afterTaskFinished: info.afterTaskFinished }));
  asr.on("onTaskStarted", () => (seen.started += 1));
  asr.on("onTaskFinished", () => (seen.finished += 1));
  return { asr, seen };
}

async function connected() {
  const made = client();
  const opening = made.asr.connect();
  const socket = FakeSocket.latest();
  socket.open();
  await opening;
  return { ...made, socket };
}

const sentence = (fields: Record<string, unknown>) => ({ header: { event: "result-generated", task_id: "t" }, payload: { output: { sentence: fields } } });

describe("MockAsrClient", () => {
  it("sends run-task with the mock interview's parameters, and the transport adds its own", async () => {
    const { asr, socket } = await connected();
    asr.sendRunTaskCommand();
    const [runTask] = socket.textFrames() as { header: { action: string; task_id: string; streaming: string }; payload: Record<string, unknown> }[];
    expect(runTask!.header).toMatchObject({ action: "run-task", streaming: "duplex", task_id: expect.stringMatching(/^task-\d+-[0-9a-z]{1,9}$/) });
    expect(runTask!.payload).toMatchObject({
      task_group: "audio",
      task: "asr",
      function: "recognition",
      language_code: "en-US",
      parameters: {
        format: "pcm",
        sample_rate: 16000,
        disfluency_removal_enabled: false,
        punctuation_prediction_enabled: true,
        semantic_punctuation_enabled: false,
        max_sentence_silence: 2000,
        azure_region: "westus2",
        direct_speech_protocol: 2,
      },
    });
  });

  it("an idle connection does not time out; the 30 s wait for the task starts with run-task", async () => {
    const { asr, seen, socket } = await connected();
    await vi.advanceTimersByTimeAsync(speechAuthorizationTimeoutMs * 3);
    expect(seen.errors).toEqual([]);
    asr.sendRunTaskCommand();
    await vi.advanceTimersByTimeAsync(speechAuthorizationTimeoutMs - 1);
    expect(seen.errors).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen.errors).toEqual([{ message: "Speech authorization timed out", code: undefined }]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    expect(asr.isConnected).toBe(false);
  });

  it("audio and finish-task go out only while a task runs", async () => {
    const { asr, socket } = await connected();
    asr.sendAudio(new Int8Array(4).buffer);
    asr.finishTask();
    expect(socket.sent).toEqual([]);
    asr.sendRunTaskCommand();
    socket.receive({ header: { event: "task-started", task_id: "t" } });
    asr.sendAudio(new Int8Array(4).buffer);
    asr.finishTask();
    expect(socket.binaryFrames()).toHaveLength(1);
    expect(socket.textFrames().map((f) => (f.header as { action: string }).action)).toEqual(["run-task", "finish-task"]);
  });

  it.each([
    { name: "a final with sentence_end", fields: { text: "Done.", sentence_end: true, end_time: 900, begin_time: 100 }, result: { text: "Done.", is_final: true, prefetch: false, confidence: 0, start_time: 100, end_time: 900 } },
    { name: "a partial (end_time null)", fields: { text: "Do", sentence_end: false, end_time: null, begin_time: 100 }, result: { text: "Do", is_final: false, prefetch: false, confidence: 0, start_time: 100, end_time: 0 } },
    { name: "a sentence without end_time, counted as final", fields: { text: "Hi", sentence_end: false }, result: { text: "Hi", is_final: true, prefetch: false, confidence: 0, start_time: 0, end_time: 0 } },
    { name: "a stable partial", fields: { text: "Hi", end_time: null, prefetch: true, confidence: 0.8 }, result: { text: "Hi", is_final: false, prefetch: true, confidence: 0.8, start_time: 0, end_time: 0 } },
  ])("reports $name", async ({ fields, result }) => {
    const { seen, socket } = await connected();
    socket.receive(sentence(fields));
    expect(seen.results).toEqual([result]);
  });

  it("ignores heartbeats and reads an event-less text message", async () => {
    const { seen, socket } = await connected();
    socket.receive(sentence({ text: "", heartbeat: true, end_time: null }));
    socket.receive({ text: "plain", is_final: true });
    socket.receive({ text: "plain partial" });
    expect(seen.results.map((r) => [r.text, r.is_final, r.prefetch])).toEqual([
      ["plain", true, false],
      ["plain partial", false, false],
    ]);
  });

  it.each([
    { name: "the header's message and code", frame: { header: { event: "task-failed", error_message: "Session ended", error_code: "ASRSessionEnded" }, error_message: "top" }, error: { message: "Session ended", code: "ASRSessionEnded" } },
    { name: "the top-level message", frame: { header: { event: "task-failed" }, error_message: "top" }, error: { message: "top", code: undefined } },
    { name: "the default text", frame: { header: { event: "task-failed" } }, error: { message: "ASR任务失败", code: undefined } },
  ])("a failed task reports $name and disconnects", async ({ frame, error }) => {
    const { asr, seen } = await connected();
    asr.sendRunTaskCommand();
    (FakeSocket.latest() as FakeSocket).receive({ header: { event: "task-started" } });
    FakeSocket.latest().receive(frame);
    expect(seen.errors).toEqual([error]);
    expect(asr.isTaskStarted).toBe(false);
    expect(asr.isConnected).toBe(false);
  });

  it("tells a close after task-finished from any other close", async () => {
    const first = await connected();
    first.asr.sendRunTaskCommand();
    first.socket.receive({ header: { event: "task-started" } });
    first.socket.receive({ header: { event: "task-finished" } });
    first.socket.finishClose(1000);
    expect(first.seen.closes).toEqual([{ afterTaskFinished: true }]);
    const second = await connected();
    second.asr.sendRunTaskCommand();
    second.socket.receive({ header: { event: "task-started" } });
    second.socket.finishClose(1006);
    expect(second.seen.closes).toEqual([{ afterTaskFinished: false }]);
  });

  it("fails a connection that neither opens nor fails within 30 s, and one that fails while connecting", async () => {
    const slow = client();
    const waiting = slow.asr.connect();
    const outcome = waiting.catch((e: Error & { i18nKey?: string }) => [e.message, e.i18nKey]);
    await vi.advanceTimersByTimeAsync(mockAsrConnectTimeoutMs);
    await expect(outcome).resolves.toEqual(["Connection timed out", "error.client.connectionTimeout"]);
    const refused = client();
    const refusing = refused.asr.connect().catch((e: Error) => e.message);
    FakeSocket.latest().fail();
    await expect(refusing).resolves.toBe("连接失败 - 可能是服务端未启动或地址不正确");
  });
});
