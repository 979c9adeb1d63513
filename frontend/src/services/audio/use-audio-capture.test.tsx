import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "@/native/testing/fake-host";
import { installCaptureHost } from "@/services/audio/testing/capture-host";
import { AudioCaptureService } from "./audio-capture-service";
import { fakeBrowser, until } from "./testing/browser-fakes";
import { useAudioCapture } from "./use-audio-capture";

let host: FakeHost;

beforeEach(() => {
  host = installCaptureHost();
});

afterEach(() => {
  // Unmount first: the hooks stop their captures through the host.
  cleanup();
  host.uninstall();
});

function captureId(): string {
  return (host.calls.find((c) => c.command === "start_audio_capture")!.args as { captureId: string }).captureId;
}

describe("useAudioCapture", () => {
  it("follows the service's events and calls the latest callbacks; stops the service on unmount", async () => {
    const onStart = vi.fn();
    const onStop = vi.fn();
    const onData = vi.fn();
    const onError = vi.fn();
    const { result, rerender, unmount } = renderHook((props: { onData: (chunk: Int8Array) => void }) =>
      useAudioCapture({ onStart, onStop, onError, onData: props.onData }),
    { initialProps: { onData } });
    expect(result.current.isRecording).toBe(false);

    act(() => result.current.startRecord("display_media", { deviceId: "sink.monitor" }));
    await act(() => until(() => onStart.mock.calls.length === 1));
    expect(result.current.isRecording).toBe(true);

    const newerOnData = vi.fn();
    rerender({ onData: newerOnData });
    act(() => host.emit("native-audio-data", { source: "system", data: new Array(6400).fill(1), captureId: captureId() }));
    expect(onData).not.toHaveBeenCalled();
    expect(newerOnData).toHaveBeenCalledTimes(1);

    act(() => host.emit("native-audio-error", { source: "system", message: "device lost", captureId: captureId() }));
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(onError).toHaveBeenCalledWith(new Error("device lost"));
    expect(onStop).toHaveBeenCalledTimes(1);
    expect(result.current.isRecording).toBe(false);

    act(() => result.current.startRecord("user_media"));
    await act(() => until(() => onStart.mock.calls.length === 2));
    unmount();
    await until(() => host.calls.filter((c) => c.command === "stop_audio_capture").length === 2);
    expect(host.listenerCount("native-audio-data")).toBe(0);
  });

  it("startRecordAndWait stops any capture first and resolves once the capture runs", async () => {
    const onStart = vi.fn();
    const { result } = renderHook(() => useAudioCapture({ onStart }));
    act(() => result.current.startRecord("user_media"));
    await act(() => until(() => onStart.mock.calls.length === 1));
    await act(() => result.current.startRecordAndWait("display_media", {}));
    expect(result.current.isRecording).toBe(true);
    expect(host.calls.map((c) => c.command)).toEqual(["start_audio_capture", "stop_audio_capture", "start_audio_capture"]);
    expect((host.calls[2]!.args as { source: string }).source).toBe("system");
  });

  it("startRecordAndWait rejects with the capture's error and leaves the service stopped", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const browser = fakeBrowser();
    browser.getUserMedia.mockRejectedValueOnce(new DOMException("Permission denied", "NotAllowedError"));
    const { result } = renderHook(() => useAudioCapture({}, () => new AudioCaptureService(browser.environment)));
    const error = await act(() => result.current.startRecordAndWait("user_media", { deviceId: "mic-1" }).catch((e: DOMException) => e));
    expect((error as DOMException).name).toBe("NotAllowedError");
    expect(result.current.isRecording).toBe(false);
  });
});
