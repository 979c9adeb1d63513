/**
 * The status strip of a running interview with its device switcher: whether
 * the page is recording (a device switch stops the capture on purpose, which
 * is not a lost connection), a retry after a lost capture, whether speech
 * recognition is interrupted (with a way to reconnect it), and each source's
 * device and level.
 */
import type { RefObject } from "react";
import { SessionStatusStrip } from "@/features/session-controls/session-status-strip";
import { QuestionSource } from "@/services/service-enums";
import { LiveAudioDeviceSwitcher, type LiveAudioDeviceSwitcherHandle } from "./live-audio-device-switcher";
import type { SessionController, SessionSnapshot } from "./session-controller";

export interface LiveCaptureStripProps {
  controller: SessionController;
  state: SessionSnapshot;
  /** The switcher's handle, through which the capture callbacks report levels. */
  switcherRef: RefObject<LiveAudioDeviceSwitcherHandle | null>;
  auxiliaryRecording: boolean;
  /** The main channel's speech recognition and its reconnect. */
  recognition: { mainLost: boolean; reconnect(): void };
}

export function LiveCaptureStrip({ controller, state, switcherRef, auxiliaryRecording, recognition }: LiveCaptureStripProps) {
  const systemMode = state.sourceMode === QuestionSource.QuestionSourceSystemVolume;
  return (
    <SessionStatusStrip
      recording={state.mainRecording || state.switching !== null}
      paused={state.paused}
      retryDisabled={state.starting}
      onRetry={() => controller.startRecordingForSource(state.sourceMode)}
      recognitionLost={recognition.mainLost}
      onReconnectRecognition={recognition.reconnect}
    >
      <LiveAudioDeviceSwitcher
        handleRef={switcherRef}
        showSystem={systemMode}
        muted={state.paused}
        systemDeviceId={state.systemDeviceId}
        microphoneDeviceId={state.microphoneDeviceId}
        recording={{ system: systemMode && state.mainRecording, microphone: systemMode ? auxiliaryRecording : state.mainRecording }}
        switching={state.switching}
        onChange={(source, deviceId) => controller.switchAudioDevice(source, deviceId)}
      />
    </SessionStatusStrip>
  );
}
