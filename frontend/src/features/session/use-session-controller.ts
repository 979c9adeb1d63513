/**
 * The live page's `SessionController`: one per page, built over adapters of
 * the page's capture, recognition and question channels (read from the
 * latest render, since the hooks' controls change identity), its notices
 * shown as toasts, and the record as the service reports it. The controller
 * is the one source of the record's status on the page: it is seeded from
 * every load of the record before the page paints, and it marks the record
 * finished itself once the page ended it.
 */
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { isMobileAgent } from "@/lib/mobile-agent";
import { useSnapshot } from "@/lib/snapshot-store";
import { isDesktopRuntime } from "@/native";
import type { AudioCaptureControls } from "@/services/audio/use-audio-capture";
import { displayErrorMessageOr } from "@/services/error-messages";
import { QuestionSource, RecordStatus } from "@/services/service-enums";
import type { SpeechRecognitionControls } from "@/services/speech/use-speech-recognition";
import { getCopilotDetailQueryKey, getCopilotRecordQueryKeyHead, getUserInfoQueryKey, type SessionRecordDetail, type SessionRecordInfo } from "@/services/api-endpoint-hooks";
import { effectiveSourceMode } from "./audio-source";
import { sessionServiceCalls } from "./session-api";
import {
  SessionController,
  type CaptureChannel,
  type RecognitionChannel,
  type SessionNotice,
  type SessionMeters,
  type SessionQuestionHooks,
  type SessionSnapshot,
} from "./session-controller";

/** What the controller drives, as the page's hooks gave it in the latest render. */
export interface SessionChannels {
  main: AudioCaptureControls;
  auxiliary: AudioCaptureControls;
  mainRecognition: SpeechRecognitionControls;
  auxiliaryRecognition: SpeechRecognitionControls;
  questions: SessionQuestionHooks;
  meters: SessionMeters;
}

export interface UseSessionControllerOptions {
  recordId: number;
  /** The record as last loaded (absent while it loads). */
  info: SessionRecordInfo | undefined;
  /** Filled by the page on every render; read only when the controller acts. */
  channels: { readonly current: SessionChannels | null };
  /** The page's narrow layout: an interview there listens through the microphone. */
  narrow: boolean;
  /** A written test was started outside the desktop host. */
  onDesktopClientRequired(): void;
  /** The record ended on this page (its end button) or elsewhere. */
  onRecordEnded(how: "local" | "remote"): void;
}

export interface SessionControllerApi {
  controller: SessionController;
  state: SessionSnapshot;
  /** The page runs on a phone or tablet: the microphone is the only source. */
  mobile: boolean;
}

function captureAdapter(pick: () => AudioCaptureControls | undefined): CaptureChannel {
  const channel = () => {
    const controls = pick();
    if (!controls) throw new Error("The session's audio capture is not ready yet");
    return controls;
  };
  return {
    startRecord: (mode, options) => channel().startRecord(mode, options),
    startRecordAndWait: (mode, options, signal) => channel().startRecordAndWait(mode, options, signal),
    stop: () => channel().stop(),
    flush: () => channel().flush(),
    // Asked once while the controller is built, before the page's first render filled the channels;
    // otherwise asked while the controller handles a capture event, before the page rendered it.
    isRecording: () => pick()?.isRecordingNow() ?? false,
  };
}

function recognitionAdapter(pick: () => SpeechRecognitionControls | undefined): RecognitionChannel {
  return {
    sendAudio: (chunk) => pick()?.sendAudio(chunk),
    stopTranscribe: () => pick()?.stopTranscribe(),
    preconnectTranscribe: () => pick()?.preconnectTranscribe(),
  };
}

export function useSessionController(options: UseSessionControllerOptions): SessionControllerApi {
  const translation = useTranslation();
  const queryClient = useQueryClient();
  const latest = useRef({ options, t: translation.t });
  latest.current = { options, t: translation.t };
  const { recordId, info, narrow } = options;

  const [controller] = useState(() => {
    const channels = () => latest.current.options.channels.current;
    const notify = (notice: SessionNotice) => {
      const { t } = latest.current;
      if (notice.key === "start-failed") toast.error(displayErrorMessageOr(notice.error, t("error.unknown.reason")));
      else if (notice.key === "interview.audioDevices.captureFailed") toast.error(t("interview.audioDevices.captureFailed", { message: notice.message }));
      else if (notice.key === "interview.auxAudioStreamFailed") toast.warning(t("interview.auxAudioStreamFailed"));
      else if (notice.key === "desktop-client-required") latest.current.options.onDesktopClientRequired();
      else toast.success(t("interview.audioDevices.switched"));
    };
    const key = getCopilotDetailQueryKey(recordId);
    return new SessionController({
      recordId,
      main: captureAdapter(() => channels()?.main),
      auxiliary: captureAdapter(() => channels()?.auxiliary),
      mainRecognition: recognitionAdapter(() => channels()?.mainRecognition),
      auxiliaryRecognition: recognitionAdapter(() => channels()?.auxiliaryRecognition),
      service: {
        ...sessionServiceCalls,
        refetchRecord: async () => void (await queryClient.refetchQueries({ queryKey: key })),
      },
      questions: {
        finalizeQuestion: (hookOptions) => channels()?.questions.finalizeQuestion(hookOptions),
        reset: () => channels()?.questions.reset(),
        clearAuxiliaryAccumulator: () => channels()?.questions.clearAuxiliaryAccumulator(),
      },
      meters: { reset: (source) => channels()?.meters.reset(source) },
      notify,
      desktopRuntime: isDesktopRuntime,
      onRecordEnded: (how) => {
        latest.current.options.onRecordEnded(how);
        queryClient.setQueryData<SessionRecordDetail>(key, (old) => (old ? { ...old, info: { ...old.info, status: RecordStatus.RecordStatusFinish } } : old));
        void queryClient.invalidateQueries({ queryKey: getCopilotRecordQueryKeyHead() });
        void queryClient.invalidateQueries({ queryKey: getUserInfoQueryKey() });
      },
    });
  });
  useEffect(() => () => controller.dispose(), [controller]);
  const state = useSnapshot(controller);

  // Every load of the record seeds the controller before the page paints, so nothing reads a status of its own.
  useLayoutEffect(() => {
    if (info) controller.setRecord(info.status, info.type);
  }, [controller, info]);

  // The source mode on mount and the rules that keep it valid.
  const mobile = useMemo(() => isMobileAgent(navigator.userAgent), []);
  useEffect(() => {
    if (mobile) controller.setSourceMode(QuestionSource.QuestionSourceMicrophone);
  }, [controller, mobile]);
  useEffect(() => {
    const mode = effectiveSourceMode(state.sourceMode, { systemAudioSupported: true, narrow, isWrittenTest: state.isWrittenTest });
    if (mode !== state.sourceMode) controller.setSourceMode(mode);
  }, [controller, narrow, state.sourceMode, state.isWrittenTest]);

  return { controller, state, mobile };
}
