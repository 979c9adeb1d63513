/**
 * The live session page: a thin adapter between the lifecycle controller
 * (features/session) and the capture, recognition and question-detection hooks.
 */
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate, useParams } from "react-router";
import { toast } from "sonner";
import { Badge, Button, EmptyState, PageContainer, PageHeader, useMediaQuery } from "@/components/ui";
import { AnswerCard } from "@/features/answers/answer-card";
import { usePrefetchAnswers, useStreamPatchQueue } from "@/features/answers/hooks";
import { reportCandidateSpeech } from "@/features/questions/candidate-report";
import { TypedQuestionInput } from "@/features/questions/typed-question-input";
import { useQuestionDetection } from "@/features/questions/use-question-detection";
import { updateCard, type MessageRole, type SessionMessage } from "@/features/questions/session-message";
import { ScreenshotToolbar } from "@/features/image-questions/screenshot-toolbar";
import { useImageQuestions } from "@/features/image-questions/use-image-questions";
import { SyncLinkDialog } from "@/features/sync-link/sync-link-dialog";
import { useHostSync, useReadAloud } from "@/features/session-sync/use-session-sync";
import { AiToolsMenu } from "@/features/session-controls/ai-tools-menu";
import { elapsedDisplay, sessionTitleKey, useElapsedSeconds } from "@/features/session-controls/session-header";
import { SessionStatusStrip } from "@/features/session-controls/session-status-strip";
import { SessionFigures } from "@/features/session-controls/session-figures";
import { JobDescriptionButton } from "@/features/session-controls/job-description-button";
import { useScrollAnchor } from "@/features/session-controls/use-scroll-anchor";
import { QuestionOutline } from "@/features/session-controls/question-outline";
import { toolConflictState, toolVisibility } from "@/features/session-controls/tool-switches";
import { useFastResponse, useToolSwitches } from "@/features/session-controls/use-session-controls";
import { pcmLevel } from "@/features/session/audio-levels";
import { DesktopClientRequiredDialog } from "@/features/session/desktop-client-required-dialog";
import { FinishConfirmDialog } from "@/features/session/finish-confirm-dialog";
import { LiveAudioDeviceSwitcher, type LiveAudioDeviceSwitcherHandle } from "@/features/session/live-audio-device-switcher";
import { PreStartChecklist } from "@/features/session/pre-start-checklist";
import { SessionPageBoundary } from "@/features/session/session-page-boundary";
import { mergeStoredDetails } from "@/features/session/stored-details";
import { sessionServiceCalls } from "@/features/session/session-api";
import { getCopilotDetail, getCopilotDetailQueryKey, getCopilotRecordQueryKeyHead, getUserInfoQueryKey, type SessionRecordDetail } from "@/services/api-endpoint-hooks";
import {
  QuestionSourceMicrophone,
  QuestionSourceSystemVolume,
  RecordStatus,
  SessionController,
  effectiveSourceMode,
  isMobileAgent,
  parseSessionSlug,
  type CaptureChannel,
  type RecognitionChannel,
  type SessionNotice,
} from "@/features/session/session-controller";
import { uiKey } from "@/i18n";
import { isDesktopRuntime } from "@/native";
import { CopilotMode } from "@/services/service-enums";
import { useAudioCapture } from "@/services/audio/use-audio-capture";
import { displayErrorMessageOr } from "@/services/error-messages";
import { formatDuration } from "@/lib/format-duration";
import { useSpeechRecognition } from "@/services/speech/use-speech-recognition";

export default function InterviewSessionPage() {
  const { slug } = useParams();
  const recordId = parseSessionSlug(slug);
  if (recordId === null) return <NoSession />;
  return (
    <SessionPageBoundary key={recordId}>
      <InterviewSession recordId={recordId} />
    </SessionPageBoundary>
  );
}

function NoSession() {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  return (
    <PageContainer>
      <EmptyState
        title={t("interview.noData")}
        description={t("interview.returnToOther")}
        action={<Button onClick={() => void navigate("/interview")}>{t("common.back")}</Button>}
      />
    </PageContainer>
  );
}

const statusLabel = {
  [RecordStatus.Ready]: uiKey("interview.live.status.ready"),
  [RecordStatus.InProgress]: uiKey("interview.live.status.inProgress"),
  [RecordStatus.Finish]: uiKey("interview.live.status.finished"),
  [RecordStatus.Pause]: uiKey("interview.live.status.paused"),
};

function InterviewSession({ recordId }: { recordId: number }) {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const narrow = useMediaQuery("(max-width: 767px)");
  const record = useQuery({
    queryKey: getCopilotDetailQueryKey(recordId),
    queryFn: ({ signal }) => getCopilotDetail(recordId, undefined, signal),
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const info = record.data?.info;
  const [messages, setMessages] = useState<SessionMessage[]>([]);
  const patches = useStreamPatchQueue(setMessages);
  const onRoleChange = useCallback((id: string, role: MessageRole) => setMessages((list) => updateCard(list, id, (m) => ({ ...m, role }))), []);

  // The hooks' controls change identity between renders; the controller reads the latest through refs.
  const controllerRef = useRef<SessionController | null>(null);
  const c = () => controllerRef.current;
  const switcher = useRef<LiveAudioDeviceSwitcherHandle | null>(null);
  const [finishDialogOpen, setFinishDialogOpen] = useState(false);
  const [desktopDialogOpen, setDesktopDialogOpen] = useState(false);
  const [headerExpanded, setHeaderExpanded] = useState(true);
  const main = useAudioCapture({
    onData: (chunk) => {
      switcher.current?.setLevel(c()?.getSnapshot().sourceMode === QuestionSourceMicrophone ? "microphone" : "system", pcmLevel(chunk));
      c()?.onMainData(chunk);
    },
    onStart: () => void c()?.onMainStarted(),
    onError: (error) => c()?.onMainError(error),
    onStop: () => c()?.onMainStopped(),
  });
  const auxiliary = useAudioCapture({
    onData: (chunk) => {
      switcher.current?.setLevel("microphone", pcmLevel(chunk));
      c()?.onAuxiliaryData(chunk);
    },
    onError: () => c()?.onAuxiliaryError(),
  });
  const speechOptions = { languageCode: record.data?.language_code, languageName: info?.language_name, recordId, position: info?.position };
  // The AI tool switches (page-local, all off at first) are read by every next answer request.
  const tools = useToolSwitches({ onAbortEarlyAnswers: () => prefetch.clearPrefetchAnswers() });
  const prefetch = usePrefetchAnswers({
    apply: setMessages,
    onRoleChange,
    queueStreamPatch: patches.queueStreamPatch,
    webSearch: tools.state.webSearch,
    calculator: tools.state.calculator,
    sourceMode: controllerRef.current?.getSnapshot().sourceMode ?? QuestionSourceSystemVolume,
    recordId,
    copilotMode: CopilotMode.CopilotModeVerbose,
    writtenTest: info?.type === 2,
  });
  const detector = useQuestionDetection({
    updateMessages: (update) => setMessages(update),
    toolSwitches: () => {
      const switches = tools.switches.getSnapshot();
      return { enableWebSearch: switches.webSearch, enableCalculator: switches.calculator };
    },
    isWrittenTest: () => info?.type === 2,
    pauseState: () => {
      const s = c()?.getSnapshot();
      return { paused: s?.paused ?? false, pausing: s?.pausing ?? false };
    },
    canAnswer: () => {
      const s = c()?.getSnapshot();
      return s?.status === RecordStatus.InProgress && !s.paused && !s.isWrittenTest;
    },
    sourceMode: () => c()?.getSnapshot().sourceMode ?? QuestionSourceSystemVolume,
    reportCandidateSpeech: (result) => reportCandidateSpeech(recordId, result),
    earlyAnswers: prefetch,
  });
  const mainAsr = useSpeechRecognition({
    ...speechOptions,
    interviewEndpointing: true,
    onSentence: (s) => c()?.acceptsRecognition() && detector.onSentence(s),
    onSentenceEnd: (s) => c()?.acceptsRecognition() && detector.onSentenceEnd(s),
    onError: (error) => toast.error(t("interfaceText.speechConnectionFailed", { message: error.message }), { id: "main-asr-transcriber-error" }),
  });
  const auxAsr = useSpeechRecognition({
    ...speechOptions,
    onSentenceEnd: (s) => c()?.acceptsRecognition() && detector.onAuxiliarySentenceEnd(s),
    onError: (error) => toast.warning(t("interfaceText.speechConnectionFailed", { message: error.message }), { id: "aux-asr-transcriber-error" }),
  });
  const latest = useRef({ main, auxiliary, mainAsr, auxAsr });
  latest.current = { main, auxiliary, mainAsr, auxAsr };

  const [controller] = useState(() => {
    const capture = (pick: () => ReturnType<typeof useAudioCapture>): CaptureChannel => ({
      startRecord: (mode, options) => pick().startRecord(mode, options),
      startRecordAndWait: (mode, options, signal) => pick().startRecordAndWait(mode, options, signal),
      stop: () => pick().stop(),
      flush: () => pick().flush(),
      isRecording: () => pick().isRecording,
    });
    const recognition = (pick: () => ReturnType<typeof useSpeechRecognition>): RecognitionChannel => ({
      sendAudio: (chunk) => pick().sendAudio(chunk),
      stopTranscribe: () => pick().stopTranscribe(),
      preconnectTranscribe: () => pick().preconnectTranscribe(),
    });
    const notify = (notice: SessionNotice) => {
      if (notice.key === "start-failed") toast.error(displayErrorMessageOr(notice.error, t("error.unknown.reason")));
      else if (notice.key === "interview.audioDevices.captureFailed") toast.error(t("interview.audioDevices.captureFailed", { message: notice.message }));
      else if (notice.key === "interview.auxAudioStreamFailed") toast.warning(t("interview.auxAudioStreamFailed"));
      else if (notice.key === "desktop-client-required") setDesktopDialogOpen(true);
      else toast.success(t("interview.audioDevices.switched"));
    };
    const instance = new SessionController({
      recordId,
      main: capture(() => latest.current.main),
      auxiliary: capture(() => latest.current.auxiliary),
      mainRecognition: recognition(() => latest.current.mainAsr),
      auxiliaryRecognition: recognition(() => latest.current.auxAsr),
      service: {
        ...sessionServiceCalls,
        refetchRecord: async () => void (await queryClient.refetchQueries({ queryKey: getCopilotDetailQueryKey(recordId) })),
      },
      questions: {
        finalizeQuestion: (options) => detector.finalizeQuestion(options?.mainSwitch ? detector.openCardId : undefined),
        reset: () => detector.reset(),
        clearAuxiliaryAccumulator: () => detector.clearAuxiliary(),
      },
      notify,
      desktopRuntime: isDesktopRuntime,
      onRecordEnded: () => {
        setFinishDialogOpen(false);
        detector.cancelMergeWindow();
        patches.flushStreamPatches();
        prefetch.clearPrefetchAnswers();
        setMessages((list) => list.map((m) => ({ ...m, isQuestionEnd: true, isAnswerEnd: true, isThinkEnd: true, pending: false })).reverse());
        queryClient.setQueryData<SessionRecordDetail>(getCopilotDetailQueryKey(recordId), (old) => (old ? { ...old, info: { ...old.info, status: RecordStatus.Finish } } : old));
        void queryClient.invalidateQueries({ queryKey: getCopilotRecordQueryKeyHead() });
        void queryClient.invalidateQueries({ queryKey: getUserInfoQueryKey() });
      },
    });
    controllerRef.current = instance;
    return instance;
  });
  useEffect(() => () => controller.dispose(), [controller]);
  const state = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  // Screenshots and image questions: the gate follows the record, cards join the same list.
  const readAloud = useReadAloud();
  const images = useImageQuestions({
    recordId,
    status: state.status ?? info?.status,
    finishing: state.finishing,
    isWrittenTest: state.isWrittenTest,
    narrow,
    apply: setMessages,
    queueStreamPatch: patches.queueStreamPatch,
    switches: tools.state,
    readAloud: readAloud.enabled,
    speech: readAloud.client,
  });
  // Phones and browsers follow the running record through the host sync socket (desktop host only).
  const [syncDialogOpen, setSyncDialogOpen] = useState(false);
  const liveStatus = state.status ?? info?.status;
  useHostSync({
    active: isDesktopRuntime() && liveStatus === RecordStatus.InProgress && info !== undefined && (!state.isWrittenTest || images.snapshot.listenerReady),
    recordId: String(recordId),
    pendingSnapshot: () => detector.pendingSnapshot(),
    answerNow: (id) => !state.isWrittenTest && detector.answerNow(id),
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
    finished: (state.status ?? info?.status) === RecordStatus.Finish,
  });
  // The header's clock runs live only for an interview in progress.
  const liveSeconds = useElapsedSeconds(info?.start_time, (state.status ?? info?.status) === RecordStatus.InProgress && !state.isWrittenTest);

  useEffect(() => {
    if (info) controller.setRecord(info.status, info.type);
  }, [controller, info]);

  // Stored details become cards on every load of the record, except once this page saw the record end.
  useEffect(() => {
    const data = record.data;
    if (!data || controller.getSnapshot().locallyFinished) return;
    setMessages((list) => mergeStoredDetails(list, data.details, data.info.status));
  }, [controller, record.data]);

  // The reading position: the list keeps the card being read in place while newer cards arrive at the top.
  const [listElement, setListElement] = useState<HTMLElement | null>(null);
  const cardElements = useRef(new Map<string, HTMLElement>());
  const messageIds = useMemo(() => messages.map((m) => m.messageId), [messages]);
  const listFinished = (state.status ?? info?.status) === RecordStatus.Finish;
  const scrollAnchor = useScrollAnchor({
    container: listElement,
    getItemElement: (id) => cardElements.current.get(id),
    itemIds: messageIds,
    enabled: !listFinished,
  });
  const [newCards, setNewCards] = useState(0);
  const previousCount = useRef(messages.length);
  useEffect(() => {
    const grown = messages.length - previousCount.current;
    previousCount.current = messages.length;
    if (grown < 0 || listFinished) setNewCards(0);
    else if (grown > 0 && !scrollAnchor.isFollowingRef.current) setNewCards((count) => count + grown);
  }, [messages.length, listFinished, scrollAnchor.isFollowingRef]);
  useEffect(() => scrollAnchor.subscribeFollowing((following) => following && setNewCards(0)), [scrollAnchor]);
  const backToLatest = () => {
    setNewCards(0);
    scrollAnchor.suspend(1000);
    listElement?.scrollTo({ top: 0, behavior: "smooth" });
  };

  // The source mode on mount and the rules that keep it valid.
  const mobile = useMemo(() => isMobileAgent(navigator.userAgent), []);
  useEffect(() => {
    if (mobile) controller.setSourceMode(QuestionSourceMicrophone);
  }, [controller, mobile]);
  useEffect(() => {
    const mode = effectiveSourceMode(state.sourceMode, { systemAudioSupported: true, narrow, isWrittenTest: state.isWrittenTest });
    if (mode !== state.sourceMode) controller.setSourceMode(mode);
  }, [controller, narrow, state.sourceMode, state.isWrittenTest]);

  // Keys inside the page: the pause and deep-think accelerators (Ctrl+P and Alt+7 until the shortcut registry exists).
  const toolSwitches = tools.switches;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA")) return;
      if (controller.getSnapshot().status !== RecordStatus.InProgress) return;
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "p") {
        event.preventDefault();
        controller.togglePause();
      } else if (event.altKey && !event.ctrlKey && !event.metaKey && event.code === "Digit7") {
        event.preventDefault();
        toolSwitches.toggleDeepThinkDebounced();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [controller, toolSwitches]);

  if (record.isError) {
    return (
      <PageContainer>
        <EmptyState title={t("interview.live.loadFailed", { message: displayErrorMessageOr(record.error, t("error.unknown.reason")) })} />
      </PageContainer>
    );
  }
  if (!info) return <PageContainer aria-busy="true">{t("interview.loading")}</PageContainer>;

  const status = state.status ?? info.status;
  const finished = status === RecordStatus.Finish;
  const running = status === RecordStatus.InProgress;
  // Answer-now is offered on the card of the pending question while the interview runs unpaused.
  const pendingId = detector.pendingQuestion?.id ?? null;
  const answerNow = running && !state.paused && !state.isWrittenTest ? (id: string) => void detector.answerNow(id) : undefined;
  // The narrow layout asks first; the dialog shows a failure itself.
  const end = () => {
    if (narrow) {
      setFinishDialogOpen(true);
      return;
    }
    controller.endInterviewSession().catch((error: unknown) => toast.error(displayErrorMessageOr(error, t("error.unknown.reason"))));
  };
  const systemMode = state.sourceMode === QuestionSourceSystemVolume;
  const elapsed = elapsedDisplay(status, state.isWrittenTest, liveSeconds, info);
  const showTools = status === RecordStatus.Ready || running || status === RecordStatus.Pause;
  const visibility = toolVisibility({ isWrittenTest: state.isWrittenTest, inProgress: running, isDesktopEnvironment: isDesktopRuntime() });
  const toolsMenu = showTools ? (
    <AiToolsMenu
      switches={tools.state}
      onToggle={{
        deepThink: tools.switches.toggleDeepThink,
        webSearch: tools.switches.toggleWebSearch,
        calculator: tools.switches.toggleCalculator,
        codeInterpreter: tools.switches.toggleCodeInterpreter,
        imageProcess: tools.switches.toggleImageProcess,
      }}
      conflict={toolConflictState({ isWrittenTest: state.isWrittenTest, webSearchEnabled: tools.state.webSearch, imageProcessEnabled: tools.state.imageProcess })}
      visibility={visibility}
      fastResponse={{ show: !state.isWrittenTest, checked: fast.enabled, onToggle: fast.toggle, disabled: fast.pending || state.finishing }}
      // Periodic screenshots: the same switch as the screenshot toolbar's.
      autoScreenshot={{
        show: visibility.showAutoScreenshot && images.showAutoScreenshot,
        checked: images.snapshot.autoScreenshotRunning,
        onToggle: () => images.controller.toggleAutoScreenshot(),
        disabled: state.finishing,
      }}
      disabled={images.snapshot.pendingCapture !== null}
      narrow={narrow}
    />
  ) : null;

  return (
    <PageContainer data-slot="interview-session" data-status={status} data-paused={state.paused} data-recording={state.mainRecording}>
      <PageHeader
        title={<span data-slot="session-title">{t(sessionTitleKey(status, info.type))}</span>}
        description={
          <span className="flex flex-wrap items-center gap-x-3">
            <span>{`${info.company} · ${info.position}`}</span>
            <span data-slot="session-elapsed">
              {t("interview.elapsedTime")} {elapsed.kind === "none" ? "-" : formatDuration(elapsed.seconds, t).trim()}
            </span>
            {headerExpanded && (
              <SessionFigures details={record.data?.details} languageName={info.language_name} startTime={info.start_time} isWrittenTest={state.isWrittenTest} />
            )}
            {headerExpanded && !state.isWrittenTest && <JobDescriptionButton jobDescription={info.job_desc} />}
          </span>
        }
        action={
          <div className="flex flex-wrap items-center gap-2">
            <Button
              type="button"
              variant="ghost"
              size="sm"
              data-slot="header-expand-toggle"
              aria-expanded={headerExpanded}
              onClick={() => setHeaderExpanded((expanded) => !expanded)}
            >
              {headerExpanded ? t("interview.detail.collapseStats") : t("interview.detail.expandStats")}
            </Button>
            {headerExpanded && toolsMenu}
            {headerExpanded && (running || status === RecordStatus.Ready || status === RecordStatus.Pause) && (
              <Button type="button" variant="outline" size="sm" data-slot="sync-link-button" onClick={() => setSyncDialogOpen(true)}>
                {t("interview.crossPlatformSync")}
              </Button>
            )}
            {headerExpanded && running && (
              <Button type="button" variant={readAloud.enabled ? "default" : "outline"} size="sm" aria-pressed={readAloud.enabled} data-slot="read-aloud-toggle" onClick={readAloud.toggle}>
                {t("interview.readAloud")}
              </Button>
            )}
            <Badge data-slot="record-status" variant={running ? "default" : "secondary"}>{t(statusLabel[status])}</Badge>
            {state.paused && <Badge variant="warning">{t("interview.live.localPaused")}</Badge>}
            {headerExpanded && running && !state.isWrittenTest && (
              <Button variant="outline" disabled={state.pausing || state.switching !== null || state.finishing} onClick={() => controller.togglePause()}>
                {state.paused ? t("interview.live.resume") : t("interview.live.pause")}
              </Button>
            )}
            {headerExpanded && (running || status === RecordStatus.Ready) && (
              <Button variant="destructive" disabled={state.finishing} onClick={end}>
                {state.finishing ? t("interview.finishConfirm.finishing") : t("interview.live.end")}
              </Button>
            )}
          </div>
        }
      />
      {status === RecordStatus.Ready && (
        <section data-slot="ready-screen" className="space-y-4">
          {!state.isWrittenTest && (
            <div role="radiogroup" className="flex flex-wrap gap-2">
              <Button
                role="radio"
                aria-checked={state.sourceMode === QuestionSourceSystemVolume}
                variant={state.sourceMode === QuestionSourceSystemVolume ? "default" : "outline"}
                disabled={mobile}
                onClick={() => controller.setSourceMode(QuestionSourceSystemVolume)}
              >
                {t("interview.recordMode.onlineInterviewOnComputer")}
              </Button>
              <Button
                role="radio"
                aria-checked={state.sourceMode === QuestionSourceMicrophone}
                variant={state.sourceMode === QuestionSourceMicrophone ? "default" : "outline"}
                onClick={() => controller.setSourceMode(QuestionSourceMicrophone)}
              >
                {mobile ? t("interview.recordMode.microphoneAssist") : t("interview.recordMode.onlineInterviewOtherDevice")}
              </Button>
            </div>
          )}
          <PreStartChecklist isWrittenTest={state.isWrittenTest} sourceMode={state.sourceMode} />
          <Button disabled={state.starting} onClick={() => void controller.startInterviewSession()}>
            {t("interview.live.start")}
          </Button>
        </section>
      )}
      {running && !state.isWrittenTest && (
        // A device switch stops the capture on purpose: that is not a lost connection.
        <SessionStatusStrip
          recording={state.mainRecording || state.switching !== null}
          paused={state.paused}
          retryDisabled={state.starting}
          onRetry={() => controller.startRecordingForSource(state.sourceMode)}
        >
          <LiveAudioDeviceSwitcher
            handleRef={switcher}
            showSystem={systemMode}
            muted={state.paused}
            systemDeviceId={state.systemDeviceId}
            microphoneDeviceId={state.microphoneDeviceId}
            recording={{ system: systemMode && state.mainRecording, microphone: systemMode ? auxiliary.isRecording : state.mainRecording }}
            switching={state.switching}
            onChange={(source, deviceId) => controller.switchAudioDevice(source, deviceId)}
          />
        </SessionStatusStrip>
      )}
      {running && <TypedQuestionInput onSubmit={(text) => detector.submitTypedQuestion(text)} />}
      <ScreenshotToolbar api={images} locked={state.finishing} />
      {(!state.isWrittenTest || messages.length > 0) && (
        // The outline sits beside the list on wide layouts and above it on the narrow one.
        <div className={narrow ? "flex flex-col gap-2" : "flex items-start gap-3"}>
          {/* The back-to-latest button floats over the list, so showing it moves no card. */}
          <div className="relative min-w-0 flex-1">
            {newCards > 0 && !finished && (
              <Button
                type="button"
                variant="secondary"
                size="sm"
                data-slot="back-to-latest"
                className="absolute top-2 left-1/2 z-10 -translate-x-1/2 shadow-md"
                onClick={backToLatest}
              >
                {t("interview.detail.backToLatest", { count: newCards })}
              </Button>
            )}
            <section
              ref={setListElement}
              data-slot="session-messages"
              aria-label={t("interview.live.transcript")}
              className={finished ? "space-y-2" : "max-h-[70vh] space-y-2 overflow-y-auto"}
            >
              {messages.length === 0 && !finished && <p className="text-sm text-muted-foreground">{t("interview.live.noSpeech")}</p>}
              {messages.map((m) => (
                <article
                  key={m.messageId}
                  ref={(element) => {
                    if (element) cardElements.current.set(m.messageId, element);
                    else cardElements.current.delete(m.messageId);
                  }}
                  data-slot="session-message"
                  data-question-end={m.isQuestionEnd}
                  data-answer-end={m.isAnswerEnd === true}
                >
                  <AnswerCard
                    message={m}
                    recordId={recordId}
                    mediaSource={state.sourceMode}
                    copilotMode={CopilotMode.CopilotModeVerbose}
                    sessionEnded={finished}
                    isMobile={narrow}
                    onAnswer={patches.applyAnswerChunk}
                    onAnswerEnd={patches.onAnswerEnd}
                    onRoleChange={onRoleChange}
                    {...(answerNow && m.messageId === pendingId ? { onAnswerImmediately: answerNow } : {})}
                  />
                </article>
              ))}
            </section>
          </div>
          <QuestionOutline
            className={narrow ? "order-first" : "sticky top-2"}
            cards={messages}
            oldestFirst={finished}
            isWrittenTest={state.isWrittenTest}
            narrow={narrow}
            container={listElement}
            getCardElement={(id) => cardElements.current.get(id)}
            suspendAnchor={scrollAnchor.suspend}
          />
        </div>
      )}
      <FinishConfirmDialog open={finishDialogOpen} finishing={state.finishing} onOpenChange={setFinishDialogOpen} onConfirm={() => controller.endInterviewSession()} />
      <DesktopClientRequiredDialog open={desktopDialogOpen} onClose={() => setDesktopDialogOpen(false)} />
      <SyncLinkDialog open={syncDialogOpen} onClose={() => setSyncDialogOpen(false)} recordId={recordId} />
    </PageContainer>
  );
}
