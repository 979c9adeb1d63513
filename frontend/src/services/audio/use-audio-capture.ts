/**
 * One AudioCaptureService per component instance, stopped when the
 * component goes away. The callbacks may change between renders; the latest
 * ones are called.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { AudioCaptureService, type CaptureMode, type CaptureStartOptions } from "./audio-capture-service";
import { captureStartTimeoutMs, startCaptureAndWait } from "./start-capture-and-wait";

export interface AudioCaptureCallbacks {
  onData?: (chunk: Int8Array) => void;
  onError?: (error: Error) => void;
  onStart?: () => void;
  onStop?: () => void;
}

export interface AudioCaptureControls {
  /** Whether the capture runs, as of the last render. */
  isRecording: boolean;
  /**
   * Whether the capture runs at this moment. Code that acts on a capture
   * event reads this: `isRecording` changes only with the next render, which
   * comes after the callbacks of that event have run.
   */
  isRecordingNow(): boolean;
  startRecord(mode?: CaptureMode, options?: CaptureStartOptions): void;
  startRecordAndWait(mode?: CaptureMode, options?: CaptureStartOptions, signal?: AbortSignal | null): Promise<void>;
  stop(): Promise<void>;
  flush(): void;
}

export function useAudioCapture(
  callbacks: AudioCaptureCallbacks = {},
  createService: () => AudioCaptureService = () => new AudioCaptureService(),
): AudioCaptureControls {
  const serviceRef = useRef<AudioCaptureService | null>(null);
  if (serviceRef.current === null) serviceRef.current = createService();
  const service = serviceRef.current;
  const callbacksRef = useRef(callbacks);
  callbacksRef.current = callbacks;
  const [isRecording, setRecording] = useState(false);
  const recordingNow = useRef(false);

  useEffect(() => {
    const record = (on: boolean) => {
      recordingNow.current = on;
      setRecording(on);
    };
    const onStart = () => {
      record(true);
      callbacksRef.current.onStart?.();
    };
    const onStop = () => {
      record(false);
      callbacksRef.current.onStop?.();
    };
    const onError = (error: Error) => {
      record(false);
      callbacksRef.current.onError?.(error);
    };
    const onData = (chunk: Int8Array) => callbacksRef.current.onData?.(chunk);
    service.emitter.on("start", onStart);
    service.emitter.on("stop", onStop);
    service.emitter.on("error", onError);
    service.emitter.on("data", onData);
    return () => {
      service.emitter.off("start", onStart);
      service.emitter.off("stop", onStop);
      service.emitter.off("error", onError);
      service.emitter.off("data", onData);
      void service.stop();
    };
  }, [service]);

  const startRecord = useCallback(
    (mode?: CaptureMode, options?: CaptureStartOptions) => service.start(mode, options),
    [service],
  );
  const startRecordAndWait = useCallback(
    async (mode?: CaptureMode, options?: CaptureStartOptions, signal?: AbortSignal | null) => {
      await service.stop();
      await startCaptureAndWait(
        service.emitter,
        () => service.start(mode, options),
        () => service.stop(),
        signal,
        captureStartTimeoutMs,
      );
    },
    [service],
  );
  const stop = useCallback(() => service.stop(), [service]);
  const flush = useCallback(() => service.flush(), [service]);
  const isRecordingNow = useCallback(() => recordingNow.current, []);

  return { isRecording, isRecordingNow, startRecord, startRecordAndWait, stop, flush };
}
