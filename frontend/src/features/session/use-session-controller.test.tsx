import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, renderHook } from "@testing-library/react";
import { useRef, type ReactNode } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { FakeHost } from "@/native/testing/fake-host";
import { installCaptureHost } from "@/services/audio/testing/capture-host";
import { until } from "@/services/audio/testing/browser-fakes";
import { useAudioCapture } from "@/services/audio/use-audio-capture";
import type { SessionRecordInfo } from "@/services/api-endpoint-hooks";
import { InterviewType, QuestionSource, RecordStatus } from "@/services/service-enums";
import { useSessionController, type SessionChannels } from "./use-session-controller";

vi.mock("./session-api", () => ({
  sessionServiceCalls: { start: async () => undefined, finish: async () => undefined, updateTime: async () => undefined },
}));

let host: FakeHost;

beforeEach(() => {
  host = installCaptureHost();
});

afterEach(() => {
  cleanup();
  host.uninstall();
});

const running = { status: RecordStatus.RecordStatusInProgress, type: InterviewType.InterviewTypeInterview } as SessionRecordInfo;
const recognition = { sendAudio: () => undefined, startTranscribe: () => undefined, stopTranscribe: () => undefined, preconnectTranscribe: () => undefined };

/** The controller wired to two real capture hooks as the live page wires them. */
function useWiredSession() {
  const channels = useRef<SessionChannels | null>(null);
  const api = useSessionController({ recordId: 7, info: running, channels, narrow: false, onDesktopClientRequired: () => undefined, onRecordEnded: () => undefined });
  const { controller } = api;
  const main = useAudioCapture({
    onStart: () => void controller.onMainStarted(),
    onError: (error) => controller.onMainError(error),
    onStop: () => controller.onMainStopped(),
  });
  const auxiliary = useAudioCapture({ onError: () => controller.onAuxiliaryError() });
  channels.current = {
    main,
    auxiliary,
    mainRecognition: recognition,
    auxiliaryRecognition: recognition,
    questions: { finalizeQuestion: () => undefined, reset: () => undefined, clearAuxiliaryAccumulator: () => undefined },
    meters: { reset: () => undefined },
  };
  return api;
}

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={new QueryClient()}>{children}</QueryClientProvider>;
}

it("shows the main capture as recording once it started, and as stopped once it was lost, with no other change after the event", async () => {
  const { result } = renderHook(useWiredSession, { wrapper });
  const starts = () => host.calls.filter((c) => c.command === "start_audio_capture");
  vi.spyOn(console, "error").mockImplementation(() => {});

  // The record already runs (a retry after a lost capture): nothing but the capture's start changes the controller.
  act(() => result.current.controller.startRecordingForSource(QuestionSource.QuestionSourceSystemVolume));
  await act(() => until(() => starts().length === 2));
  expect(result.current.state.mainRecording).toBe(true);

  const { captureId } = starts()[0]!.args as { captureId: string };
  act(() => host.emit("native-audio-error", { source: "system", message: "device lost", captureId }));
  await act(() => until(() => host.calls.filter((c) => c.command === "stop_audio_capture").length === 2));
  expect(result.current.state.mainRecording).toBe(false);
});
