/**
 * The status strip of a running interview: when the main capture is not
 * recording it says the audio is disconnected and offers to restart the
 * capture; otherwise it says whether the page records or is paused, beside
 * the live device switcher. While the main channel's speech recognition has
 * lost its stream, the audio is still captured but nothing is recognised: the
 * strip says so and offers to reconnect it.
 */
import { Mic, MicOff, Pause, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

export interface SessionStatusStripProps {
  /** The main capture records. */
  recording: boolean;
  paused: boolean;
  /** Reruns the capture start for the current source mode. */
  onRetry(): void;
  /** The retry is not offered while a start or a device switch is under way. */
  retryDisabled?: boolean;
  /** The main channel's speech recognition lost its stream (the capture still runs). */
  recognitionLost?: boolean;
  /** Reconnects the main channel's speech recognition now. */
  onReconnectRecognition?(): void;
  /** The live device switcher. */
  children?: ReactNode;
}

export function SessionStatusStrip({ recording, paused, onRetry, retryDisabled = false, recognitionLost = false, onReconnectRecognition, children }: SessionStatusStripProps) {
  const { t } = useTranslation();
  if (!recording) {
    return (
      <div data-slot="session-status-strip" data-state="disconnected" role="status" className="flex flex-wrap items-center gap-1 text-sm text-destructive">
        <MicOff className="size-4" aria-hidden />
        <span>{t("interview.audioDisconnected")}</span>
        <button type="button" data-slot="retry-recording" disabled={retryDisabled} onClick={onRetry} className="font-medium underline underline-offset-2 disabled:opacity-50">
          {t("interview.clickHere")}
        </button>
        <span>{t("interview.retryRecording")}</span>
      </div>
    );
  }
  if (!paused && recognitionLost) {
    return (
      <div data-slot="session-status-strip" data-state="recognition-lost" className="flex flex-wrap items-center gap-3">
        <span role="status" className="inline-flex flex-wrap items-center gap-1 text-sm text-amber-700 dark:text-amber-400">
          <TriangleAlert className="size-4" aria-hidden />
          <span>{t("interview.recognitionInterrupted")}</span>
          <button type="button" data-slot="reconnect-recognition" onClick={onReconnectRecognition} className="font-medium underline underline-offset-2">
            {t("interview.clickHere")}
          </button>
          <span>{t("interview.reconnectRecognition")}</span>
        </span>
        {children}
      </div>
    );
  }
  return (
    <div data-slot="session-status-strip" data-state={paused ? "paused" : "recording"} className="flex flex-wrap items-center gap-3">
      <span role="status" className="inline-flex items-center gap-1 text-sm text-muted-foreground">
        {paused ? <Pause className="size-4" aria-hidden /> : <Mic className="size-4 text-emerald-600" aria-hidden />}
        {paused ? t("interview.paused") : t("interview.recording")}
      </span>
      {children}
    </div>
  );
}
