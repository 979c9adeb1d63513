import { act, renderHook } from "@testing-library/react";
import { StrictMode, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { transcriptRole, useSpeechRecognition, type SpeechRecognitionOptions } from "./use-speech-recognition";
import { FakeSocket, installFakeSockets } from "./testing/fake-socket";

function startTask(socket: FakeSocket, continuous = false): string {
  socket.open();
  const runTask = socket.textFrames().find((f) => (f.header as { action: string }).action === "run-task")!;
  const taskId = (runTask.header as { task_id: string }).task_id;
  socket.receive({ header: { event: "task-started", task_id: taskId, ...(continuous ? { audio_stream_mode: "continuous" } : {}) } });
  return taskId;
}

function final(text: string, index: number) {
  return { header: { event: "result-generated" }, payload: { output: { sentence: { text, index, begin_time: 0, end_time: 100, sentence_end: true } } } };
}

beforeEach(() => {
  vi.useFakeTimers();
  installFakeSockets();
});

afterEach(() => {
  vi.useRealTimers();
});

const strict = ({ children }: { children: ReactNode }) => <StrictMode>{children}</StrictMode>;

describe("useSpeechRecognition", () => {
  it("works under StrictMode and calls the latest callbacks", () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { result, rerender } = renderHook((props: SpeechRecognitionOptions) => useSpeechRecognition(props), {
      initialProps: { languageCode: "en-US", onSentenceEnd: first },
      wrapper: strict,
    });
    act(() => result.current.sendAudio(new Int8Array(4)));
    const socket = FakeSocket.latest();
    startTask(socket);
    expect(socket.binaryFrames()).toHaveLength(1);
    rerender({ languageCode: "en-US", onSentenceEnd: latest });
    act(() => socket.receive(final("Hello there.", 0)));
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledWith({ id: expect.stringMatching(/^[0-9a-f]{32}_0$/), content: "Hello there." });
    expect(FakeSocket.instances.filter((s) => s.readyState !== FakeSocket.CLOSING)).toHaveLength(1);
  });

  it("destroys the previous manager when an option changes: its socket closes and no timer of it survives", () => {
    const onStop = vi.fn();
    const { result, rerender } = renderHook((props: SpeechRecognitionOptions) => useSpeechRecognition(props), {
      initialProps: { languageCode: "en-US", recordId: 1, onStop },
    });
    act(() => result.current.preconnectTranscribe());
    const old = FakeSocket.latest();
    startTask(old);
    // An unexpected loss leaves a reconnect pending.
    act(() => old.finishClose(1006));
    expect(vi.getTimerCount()).toBe(1);
    act(() => result.current.preconnectTranscribe());
    const current = FakeSocket.latest();

    rerender({ languageCode: "zh-CN", recordId: 1, onStop });
    expect(current.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.advanceTimersByTime(60000));
    expect(FakeSocket.instances).toHaveLength(2);

    act(() => result.current.sendAudio(new Int8Array(4)));
    expect(new URL(FakeSocket.latest().url).searchParams.get("language_code")).toBe("zh-CN");
    expect(FakeSocket.instances).toHaveLength(3);
  });

  it("destroys the manager when the component goes away", () => {
    const { result, unmount } = renderHook(() => useSpeechRecognition({ languageCode: "en-US" }));
    act(() => result.current.preconnectTranscribe());
    const socket = FakeSocket.latest();
    startTask(socket);
    unmount();
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    act(() => socket.finishClose(1006));
    act(() => vi.advanceTimersByTime(60000));
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it("startTranscribe collects final sentences into one transcript with its role; stopTranscribe finishes the session", async () => {
    const onTranscriptEnd = vi.fn();
    const { result } = renderHook(() => useSpeechRecognition({ languageCode: "zh-CN", onTranscriptEnd }));
    act(() => result.current.preconnectTranscribe());
    const socket = FakeSocket.latest();
    const taskId = startTask(socket, true);
    act(() => socket.receive(final("before the start", 0)));
    act(() => result.current.startTranscribe());
    act(() => socket.receive(final("我是候选人。", 1)));
    act(() => socket.receive(final("面试官你好。", 2)));
    expect(onTranscriptEnd.mock.calls).toEqual([
      ["我是候选人。", 2],
      ["我是候选人。面试官你好。", 1],
    ]);
    act(() => result.current.startTranscribe());
    act(() => socket.receive(final("again", 3)));
    expect(onTranscriptEnd).toHaveBeenLastCalledWith("again", 2);

    let finished: Promise<void> | undefined;
    act(() => {
      finished = result.current.stopTranscribe();
    });
    expect(finished).toBeInstanceOf(Promise);
    act(() => socket.receive({ header: { event: "task-finished", task_id: taskId } }));
    await expect(finished).resolves.toBeUndefined();
  });

  it("the role is 1 exactly when the transcript names the interviewer", () => {
    expect([transcriptRole("面试官：请介绍一下你自己"), transcriptRole("I am the interviewer"), transcriptRole("")]).toEqual([1, 2, 2]);
  });
});
