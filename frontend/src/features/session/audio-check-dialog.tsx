/**
 * The ready screen's audio check: `AudioCheckPanel` in a dialog, for the
 * page's source mode and devices. Devices picked here are the controller's
 * for the next capture start (which stores them with the mode). Once the
 * session runs the dialog only points to the status strip's device switcher.
 */
import { useTranslation } from "react-i18next";
import { Badge, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui";
import { isDesktopRuntime } from "@/native";
import { QuestionSource } from "@/services/service-enums";
import { memoWhileClosed } from "@/lib/memo-while-closed";
import { AudioCheckPanel } from "./audio-check-panel";
import type { SessionController, SessionSnapshot } from "./session-controller";

export interface AudioCheckDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The record has left Ready. */
  inSession: boolean;
  controller: SessionController;
  state: SessionSnapshot;
  narrow: boolean;
}

export const AudioCheckDialog = memoWhileClosed(function AudioCheckDialog({ open, onOpenChange, inSession, controller, state, narrow }: AudioCheckDialogProps) {
  const { t } = useTranslation();
  const systemMode = state.sourceMode === QuestionSource.QuestionSourceSystemVolume;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent data-slot="audio-check-dialog" className="max-h-[90dvh] overflow-y-auto sm:max-w-lg">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {t("interview.audioCheck.title")}
            <Badge variant="secondary">{t("interview.audioCheck.optional")}</Badge>
          </DialogTitle>
          <DialogDescription>{systemMode ? t("interview.audioCheck.modeOneDescription") : t("interview.audioCheck.modeTwoDescription")}</DialogDescription>
        </DialogHeader>
        {inSession ? (
          <p data-slot="audio-check-in-session" className="text-sm text-muted-foreground">
            {t("interview.audioDevices.inSessionHint")}
          </p>
        ) : (
          <AudioCheckPanel
            showHeader={false}
            sourceMode={state.sourceMode}
            autoStart={narrow && !systemMode ? "microphone" : undefined}
            systemDeviceId={state.systemDeviceId}
            microphoneDeviceId={state.microphoneDeviceId}
            // System endpoints can only be chosen in the desktop host (a browser shares a screen or tab instead).
            onSystemDeviceChange={isDesktopRuntime() ? (deviceId) => controller.setDevice("system", deviceId) : undefined}
            onMicrophoneDeviceChange={(deviceId) => controller.setDevice("microphone", deviceId)}
          />
        )}
      </DialogContent>
    </Dialog>
  );
});
