/**
 * useMockInterview: one `MockInterviewController` per visit (per position,
 * user and expected session), started when the signed-in user is known and
 * disposed when the page is left; the page reads its state and calls its
 * operations. Callbacks are read from the latest render.
 */
import { useEffect, useMemo, useRef, useState } from "react";
import { SnapshotStore, useSnapshot } from "@/lib/snapshot-store";
import { isMobileAgent } from "@/lib/mobile-agent";
import { fetchMockInterviewDetail, fetchMockInterviewRecords } from "@/services/api-endpoint-hooks/mock-interview";
import { safeLocalStorage } from "@/services/auth-token-store";
import { clearActiveMockSession } from "@/services/mock-interview/active-session";
import { MicrophoneRecorder } from "@/services/mock-interview/microphone-recorder";
import { MockAsrClient } from "@/services/mock-interview/mock-asr-client";
import { mockInterviewService, type MockInterviewMessage, type MockInterviewSession } from "@/services/mock-interview/mock-interview-service";
import { StreamingAudioPlayer, TtsWebSocketClient } from "@/services/tts";
import { MockInterviewController, type MockInterviewDependencies, type MockInterviewState } from "./mock-interview-controller";

export interface UseMockInterviewOptions {
  position: string;
  /** The signed-in user; nothing starts before it is known. */
  userId: number | null;
  autoConnect?: boolean;
  allowSessionRestore?: boolean;
  expectedSessionId?: number | null;
  onError?: (error: Error) => void;
  onSessionCreated?: (session: MockInterviewSession) => void;
  onMessageReceived?: (message: MockInterviewMessage) => void;
}

export function browserMockInterviewDependencies(): MockInterviewDependencies {
  return {
    createAsr: (options) => new MockAsrClient(undefined, options),
    createTts: () => new TtsWebSocketClient(),
    createPlayer: () => new StreamingAudioPlayer(),
    createRecorder: () => new MicrophoneRecorder(),
    createSession: (position) => mockInterviewService.createSession(position),
    sendMessage: (sessionId, message, duration, onChunk, signal) => mockInterviewService.sendMessage(sessionId, message, duration, onChunk, signal),
    fetchRecords: (query) => fetchMockInterviewRecords(query),
    fetchDetail: (recordId) => fetchMockInterviewDetail(recordId),
    storage: safeLocalStorage(),
    isMobile: () => isMobileAgent(globalThis.navigator?.userAgent ?? ""),
    now: () => Date.now(),
  };
}

const idleStore = new SnapshotStore<MockInterviewState | null>(null);

export function useMockInterview(options: UseMockInterviewOptions, dependencies: () => MockInterviewDependencies = browserMockInterviewDependencies) {
  const { position, userId, allowSessionRestore = false, expectedSessionId = null } = options;
  const autoConnect = options.autoConnect ?? true;
  const latest = useRef(options);
  latest.current = options;
  const autoConnectRef = useRef(autoConnect);
  autoConnectRef.current = autoConnect;
  const dependenciesRef = useRef(dependencies);
  const [controller, setController] = useState<MockInterviewController | null>(null);

  useEffect(() => {
    if (userId === null) return;
    const next = new MockInterviewController(
      {
        position,
        userId,
        autoConnect: autoConnectRef.current,
        allowSessionRestore,
        expectedSessionId,
        onError: (error) => latest.current.onError?.(error),
        onSessionCreated: (session) => latest.current.onSessionCreated?.(session),
        onMessageReceived: (message) => latest.current.onMessageReceived?.(message),
      },
      dependenciesRef.current(),
    );
    setController(next);
    next.start();
    return () => {
      next.dispose();
      setController((current) => (current === next ? null : current));
    };
  }, [position, userId, allowSessionRestore, expectedSessionId]);

  useEffect(() => {
    controller?.setAutoConnect(autoConnect);
  }, [controller, autoConnect]);

  const store = (controller?.store ?? idleStore) as SnapshotStore<MockInterviewState | null>;
  const state = useSnapshot(store) ?? controllerlessState;

  const operations = useMemo(
    () => ({
      startRecording: () => controller?.startRecording() ?? Promise.resolve(),
      stopRecording: () => controller?.stopRecording(),
      stopPlaying: () => controller?.stopPlaying(),
      playTTS: (text: string) => controller?.playTTS(text) ?? Promise.resolve(),
      createSession: () => controller?.createSession() ?? Promise.resolve(),
      disconnect: (o?: { preserveSession?: boolean; allowReconnect?: boolean }) => controller?.disconnect(o),
      reconnect: () => controller?.reconnect() ?? Promise.resolve(),
      initializeConnections: () => controller?.initializeConnections() ?? Promise.resolve(),
      clearPersistedSession: () => clearActiveMockSession(),
    }),
    [controller],
  );

  const isConnected = state.connectionStatus.asr === "connected" && state.connectionStatus.tts === "connected";
  const canRecord = state.connectionStatus.asr === "connected" && state.session !== null && !state.isLoading;
  return { ...state, ...operations, isConnected, canRecord };
}

const controllerlessState: MockInterviewState = {
  session: null,
  messages: [],
  isRecording: false,
  isPlaying: false,
  isLoading: true,
  connectionStatus: { asr: "disconnected", tts: "disconnected" },
  error: null,
  audioLevel: 0,
  currentRecognition: "",
  pendingTranscript: "",
  hasRestoredSession: false,
};
