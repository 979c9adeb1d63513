/**
 * Everything the live session page runs, as one hook: the record, the one
 * card list, the lifecycle controller, the two capture channels with their
 * recognition sessions, question detection, early answers, the AI tool
 * switches, fast response and image questions. The page renders what it
 * returns and calls its actions; it keeps no state of its own.
 */
import { useQuery, type UseQueryResult } from "@tanstack/react-query";
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useMediaQuery } from "@/components/ui";
import { usePrefetchAnswers, useStreamPatchQueue, type StreamPatchQueueApi } from "@/features/answers/hooks";
import { useImageQuestions, type ImageQuestionsApi } from "@/features/image-questions/use-image-questions";
import { reportCandidateSpeech } from "@/features/questions/candidate-report";
import { useHostSync, useReadAloud } from "@/features/session-sync/use-session-sync";
import { openSyncViewerHere } from "@/services/sync/sync-link";
import type { SessionMessage } from "@/features/questions/session-message";
import { SpokenTextLog } from "@/features/questions/spoken-echo";
import { useQuestionDetection } from "@/features/questions/use-question-detection";
import type { ToolSwitches, ToolSwitchState } from "@/features/session-controls/tool-switches";
import { useFastResponse, useToolSwitches, type FastResponseApi } from "@/features/session-controls/use-session-controls";
import { useContentFontSize } from "@/features/window/content-font-size";
import { useSnapshot } from "@/lib/snapshot-store";
import { isDesktopRuntime } from "@/native";
import { useAudioCapture } from "@/services/audio/use-audio-capture";
import { useMediaDevicesWarmUp } from "@/services/audio/use-audio-devices";
import { displayErrorMessageOr } from "@/services/error-messages";
import { CopilotMode, QuestionSource, RecordStatus, type MessageRole } from "@/services/service-enums";
import { useSpeechRecognition } from "@/services/speech/use-speech-recognition";
import { pcmLevel } from "./audio-levels";
import { RecognitionStatus } from "./recognition-status";
import type { AudioLevelMeterHandle } from "./audio-level-meter";
import type { LiveAudioDeviceSwitcherHandle } from "./live-audio-device-switcher";
import { getCopilotDetail, getCopilotDetailQueryKey, type SessionRecordDetail, type SessionRecordInfo } from "@/services/api-endpoint-hooks";
import { SessionCards } from "./session-cards";
import type { AudioSource } from "./audio-source";
import type { RecordStatusValue, SessionController, SessionSnapshot } from "./session-controller";
import { useSessionShortcuts } from "./use-session-shortcuts";
import { useSessionController, type SessionChannels } from "./use-session-controller";

/** What the card list shows and how its cards call back. */
export interface InterviewSessionCards {
  cards: SessionMessage[];
  onAnswer: StreamPatchQueueApi["applyAnswerChunk"];
  onAnswerEnd: StreamPatchQueueApi["onAnswerEnd"];
  onRoleChange(id: string, role: MessageRole): void;
  /** The card of the question still being heard. */
  pendingId: string | null;
  /** Answers the pending question at once; given while the interview runs unpaused. */
  onAnswerNow: ((id: string) => void) | undefined;
  /** The answer text size, following the setting while the page is open. */
  contentFontSizePx: number;
  /** Filled by the card list: scrolls it by the given pixels (the scroll shortcuts). */
  scrollRef: RefObject<((deltaPx: number) => void) | null>;
}

export interface InterviewSession {
  record: UseQueryResult<SessionRecordDetail>;
  info: SessionRecordInfo | undefined;
  /**
   * The record's current translation settings, read without touching the
   * record's cache (whose stored details would come back as cards): for the
   * translations, when the service says the page's settings are out of date.
   */
  readTranslationSettings(): Promise<SessionRecordInfo>;
  /** The record's status: the controller's, seeded from the record as loaded; null until the first load. */
  status: RecordStatusValue | null;
  state: SessionSnapshot;
  controller: SessionController;
  cards: InterviewSessionCards;
  /** The page's narrow layout (below 768 px). */
  narrow: boolean;
  mobile: boolean;
  tools: { switches: ToolSwitches; state: ToolSwitchState };
  fast: FastResponseApi;
  images: ImageQuestionsApi;
  /** False when nothing was asked (a blank text). */
  submitTypedQuestion(text: string): boolean;
  switcherRef: RefObject<LiveAudioDeviceSwitcherHandle | null>;
  /** The header's compact meter of both channels. */
  meterRef: RefObject<AudioLevelMeterHandle | null>;
  auxiliaryRecording: boolean;
  /** Whether the main channel's speech recognition lost its stream, and its reconnect. */
  recognition: { mainLost: boolean; reconnect(): void };
  /** The browser's notice that screenshot questions need the desktop client (wide layout, record running). */
  showScreenshotNotice: boolean;
  /** The read-aloud switch of a running session. */
  readAloud: { enabled: boolean; toggle(): void };
  /** The dialog with the link that lets a phone or browser follow the record. */
  syncDialog: { open: boolean; setOpen(open: boolean): void };
  /** The phone-sync button: the link's dialog on wide layouts; on the narrow one this window becomes the viewer. */
  openSyncLink(): void;
  finishDialog: { open: boolean; setOpen(open: boolean): void };
  desktopDialog: { open: boolean; close(): void };
  /** The end button: the narrow layout asks first (the dialog shows a failure itself). */
  end(): void;
}

export function useInterviewSession(recordId: number): InterviewSession {
  const { t } = useTranslation();
  const narrow = useMediaQuery("(max-width: 767px)");
  const record = useQuery({
    queryKey: getCopilotDetailQueryKey(recordId),
    queryFn: ({ signal }) => getCopilotDetail(recordId, undefined, signal),
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const info = record.data?.info;
  const readTranslationSettings = useCallback(() => getCopilotDetail(recordId).then((detail) => detail.info), [recordId]);
  const [finishDialogOpen, setFinishDialogOpen] = useState(false);
  const [desktopDialogOpen, setDesktopDialogOpen] = useState(false);
  const [syncDialogOpen, setSyncDialogOpen] = useState(false);

  const [cards] = useState(() => new SessionCards());
  const list = useSnapshot(cards);
  const patches = useStreamPatchQueue(cards.apply);

  const channels = useRef<SessionChannels | null>(null);
  const { controller, state, mobile } = useSessionController({
    recordId,
    info,
    channels,
    narrow,
    onDesktopClientRequired: () => setDesktopDialogOpen(true),
    onRecordEnded: () => {
      setFinishDialogOpen(false);
      detector.cancelMergeWindow();
      patches.flushStreamPatches();
      prefetch.clearPrefetchAnswers();
      cards.endAll();
    },
  });
  const status = state.status;
  // The web view's media engine starts while the record waits, not on the press of Start.
  useMediaDevicesWarmUp(status === RecordStatus.RecordStatusReady, !!state.microphoneDeviceId);

  // Stored details become cards on every load of the record, except once this page saw the record end.
  useEffect(() => {
    const data = record.data;
    if (!data || controller.getSnapshot().locallyFinished) return;
    cards.mergeStored(data.details, data.info.status);
  }, [cards, controller, record.data]);

  // Each chunk's level goes to the device switcher's meters and the header's meter.
  const switcherRef = useRef<LiveAudioDeviceSwitcherHandle | null>(null);
  const meterRef = useRef<AudioLevelMeterHandle | null>(null);
  const showLevel = (source: AudioSource, chunk: Int8Array) => {
    const level = pcmLevel(chunk);
    switcherRef.current?.setLevel(source, level);
    meterRef.current?.setLevel(source, level);
  };
  const meters = {
    reset: (source?: AudioSource) => {
      switcherRef.current?.reset(source);
      meterRef.current?.reset();
    },
  };
  const main = useAudioCapture({
    onData: (chunk) => {
      showLevel(controller.getSnapshot().sourceMode === QuestionSource.QuestionSourceMicrophone ? "microphone" : "system", chunk);
      controller.onMainData(chunk);
    },
    onStart: () => void controller.onMainStarted(),
    onError: (error) => controller.onMainError(error),
    onStop: () => controller.onMainStopped(),
  });
  const auxiliary = useAudioCapture({
    onData: (chunk) => {
      showLevel("microphone", chunk);
      controller.onAuxiliaryData(chunk);
    },
    onError: () => controller.onAuxiliaryError(),
  });

  // The AI tool switches (page-local, all off at first) are read by every next answer request.
  const tools = useToolSwitches({ onAbortEarlyAnswers: () => prefetch.clearPrefetchAnswers() });
  const prefetch = usePrefetchAnswers({
    apply: cards.apply,
    onRoleChange: cards.setRole,
    queueStreamPatch: patches.queueStreamPatch,
    webSearch: tools.state.webSearch,
    calculator: tools.state.calculator,
    sourceMode: state.sourceMode,
    recordId,
    copilotMode: CopilotMode.CopilotModeVerbose,
    writtenTest: state.isWrittenTest,
  });
  // What the program reads aloud: its own voice, which the channels hear back.
  const [spoken] = useState(() => new SpokenTextLog());
  const detector = useQuestionDetection({
    updateMessages: cards.apply,
    toolSwitches: () => {
      const switches = tools.switches.getSnapshot();
      return { enableWebSearch: switches.webSearch, enableCalculator: switches.calculator };
    },
    isWrittenTest: () => controller.getSnapshot().isWrittenTest,
    pauseState: () => {
      const s = controller.getSnapshot();
      return { paused: s.paused, pausing: s.pausing };
    },
    canAnswer: () => {
      const s = controller.getSnapshot();
      return s.status === RecordStatus.RecordStatusInProgress && !s.paused && !s.isWrittenTest;
    },
    sourceMode: () => controller.getSnapshot().sourceMode,
    reportCandidateSpeech: (result) => reportCandidateSpeech(recordId, result),
    earlyAnswers: prefetch,
    spokenTexts: () => spoken.texts(),
  });

  // Recognition failures: one notice per channel (one for a fault of both), and whether the main channel hears nothing.
  const [recognitionStatus] = useState(
    () =>
      new RecognitionStatus({
        error: (id, text, onClose) => toast.error(text, { id, onDismiss: onClose, onAutoClose: onClose }),
        warning: (id, text, onClose) => toast.warning(text, { id, onDismiss: onClose, onAutoClose: onClose }),
        dismiss: (id) => toast.dismiss(id),
      }),
  );
  const recognitionState = useSnapshot(recognitionStatus);
  const speechOptions = { languageCode: record.data?.language_code, languageName: info?.language_name, recordId, position: info?.position };
  const mainRecognition = useSpeechRecognition({
    ...speechOptions,
    interviewEndpointing: true,
    onSentence: (s) => controller.acceptsRecognition() && detector.onSentence(s),
    onSentenceEnd: (s) => controller.acceptsRecognition() && detector.onSentenceEnd(s),
    onError: (error) => recognitionStatus.mainFailed(t("interfaceText.speechConnectionFailed", { message: error.message })),
    onReady: () => recognitionStatus.mainReady(),
    onLost: () => recognitionStatus.mainLost(),
  });
  const auxiliaryRecognition = useSpeechRecognition({
    ...speechOptions,
    onSentenceEnd: (s) => controller.acceptsRecognition() && detector.onAuxiliarySentenceEnd(s),
    onError: (error) => recognitionStatus.auxiliaryFailed(t("interfaceText.speechConnectionFailed", { message: error.message })),
  });
  channels.current = {
    main,
    auxiliary,
    mainRecognition,
    auxiliaryRecognition,
    questions: {
      finalizeQuestion: (options) => detector.finalizeQuestion(options?.mainSwitch ? detector.openCardId : undefined),
      reset: () => detector.reset(),
      clearAuxiliaryAccumulator: () => detector.clearAuxiliary(),
    },
    meters,
  };

  // Screenshots and image questions: the gate follows the record, cards join the same list.
  const readAloud = useReadAloud();
  const images = useImageQuestions({
    recordId,
    status,
    finishing: state.finishing,
    isWrittenTest: state.isWrittenTest,
    narrow,
    apply: cards.apply,
    queueStreamPatch: patches.queueStreamPatch,
    switches: tools.state,
    readAloud: readAloud.enabled,
    speech: readAloud.client,
    spoken,
  });
  // Phones and browsers follow the running record through the host sync socket (desktop host only).
  useHostSync({
    active: isDesktopRuntime() && status === RecordStatus.RecordStatusInProgress && info !== undefined && (!state.isWrittenTest || images.snapshot.listenerReady),
    recordId: String(recordId),
    pendingSnapshot: () => detector.pendingSnapshot(),
    answerNow: (id) => !controller.getSnapshot().isWrittenTest && detector.answerNow(id),
    isQuestionEnded: (id) => detector.isEnded(id),
    onRemoteCommand: (message) => void images.controller.handleRemoteCommand(message),
    onRecordEnded: () => void controller.endRemotely(),
  });
  // The record's fast-response mode lives on the service (info.fast_response).
  const fast = useFastResponse({
    recordId,
    enabled: info?.fast_response === true,
    isWrittenTest: state.isWrittenTest,
    finishing: state.finishing,
    finished: status === RecordStatus.RecordStatusFinish,
  });
  // Scrolls the card list; the list fills it in while it is shown.
  const scrollCards = useRef<((deltaPx: number) => void) | null>(null);
  useSessionShortcuts({
    status,
    isWrittenTest: state.isWrittenTest,
    recordId,
    actions: {
      requestScreenshot: () => void images.controller.requestScreenshot("fullscreen"),
      toggleAutoScreenshot: () => images.controller.toggleAutoScreenshot(),
      toggleMultiImage: () => images.controller.toggleMultiImageWithCooldown(),
      togglePause: () => void controller.togglePause(),
      toggleDeepThink: () => tools.switches.toggleDeepThinkDebounced(),
      toggleReadAloud: () => readAloud.toggle(),
      scrollCards: (deltaPx) => {
        if (scrollCards.current) scrollCards.current(deltaPx);
        else window.scrollBy({ top: deltaPx, behavior: "smooth" });
      },
    },
  });
  const contentFontSizePx = useContentFontSize();

  const running = status === RecordStatus.RecordStatusInProgress;
  const { onAnswerEnd: patchAnswerEnd } = patches;
  const onAnswerEnd = useCallback(
    (id: string) => {
      patchAnswerEnd(id);
      cards.answerEnded(id);
    },
    [patchAnswerEnd, cards],
  );

  return {
    record,
    info,
    readTranslationSettings,
    status,
    state,
    controller,
    cards: {
      cards: list,
      onAnswer: patches.applyAnswerChunk,
      onAnswerEnd,
      onRoleChange: cards.setRole,
      pendingId: detector.pendingQuestion?.id ?? null,
      onAnswerNow: running && !state.paused && !state.isWrittenTest ? (id: string) => void detector.answerNow(id) : undefined,
      contentFontSizePx,
      scrollRef: scrollCards,
    },
    narrow,
    mobile,
    tools,
    fast,
    images,
    submitTypedQuestion: (text) => detector.submitTypedQuestion(text),
    switcherRef,
    meterRef,
    auxiliaryRecording: auxiliary.isRecording,
    recognition: { mainLost: recognitionState.mainLost, reconnect: mainRecognition.preconnectTranscribe },
    showScreenshotNotice: running && !narrow && !isDesktopRuntime(),
    readAloud: { enabled: readAloud.enabled, toggle: readAloud.toggle },
    syncDialog: { open: syncDialogOpen, setOpen: setSyncDialogOpen },
    openSyncLink: () => {
      if (!narrow) {
        setSyncDialogOpen(true);
        return;
      }
      openSyncViewerHere(recordId).catch(() => toast.error(t("interview.sync.generateSyncLinkFailed")));
    },
    finishDialog: { open: finishDialogOpen, setOpen: setFinishDialogOpen },
    desktopDialog: { open: desktopDialogOpen, close: () => setDesktopDialogOpen(false) },
    end: () => {
      if (narrow) {
        setFinishDialogOpen(true);
        return;
      }
      controller.endInterviewSession().catch((error: unknown) => toast.error(displayErrorMessageOr(error, t("error.unknown.reason"))));
    },
  };
}
