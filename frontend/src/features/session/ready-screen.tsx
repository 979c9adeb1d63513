/**
 * What a record that has not started shows: the choice of where the
 * interview is heard (this computer's audio, or the microphone for an
 * interview on another device; a phone has only the microphone), the
 * pre-start checklist, the start button, for interviews the button of the
 * optional audio check, the user guide, and on the narrow layout a written
 * test's way to the desktop client's download link. A written test has no
 * choice.
 */
import { useTranslation } from "react-i18next";
import { AudioLines, Copy } from "lucide-react";
import { Button, RadioGroup, RadioGroupItem } from "@/components/ui";
import { QuestionSource } from "@/services/service-enums";
import { useDesktopDownloadCopy } from "@/features/client-download/desktop-download-links-dialog";
import { PreStartChecklist } from "./pre-start-checklist";
import { UserGuideButton } from "./user-guide-dialog";
import type { SessionController, SessionSnapshot } from "./session-controller";

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;

export interface ReadyScreenProps {
  controller: SessionController;
  state: SessionSnapshot;
  mobile: boolean;
  /** The page's narrow layout (below 768 px). */
  narrow: boolean;
  /** Opens the audio check (interviews). */
  onOpenAudioCheck(): void;
}

export function ReadyScreen({ controller, state, mobile, narrow, onOpenAudioCheck }: ReadyScreenProps) {
  const { t } = useTranslation();
  const download = useDesktopDownloadCopy();
  return (
    <section data-slot="ready-screen" className="space-y-4">
      {!state.isWrittenTest && (
        <RadioGroup
          className="flex flex-wrap gap-2"
          value={String(state.sourceMode)}
          onValueChange={(value) => controller.setSourceMode(value === String(QuestionSourceMicrophone) ? QuestionSourceMicrophone : QuestionSourceSystemVolume)}
        >
          <RadioGroupItem asChild value={String(QuestionSourceSystemVolume)} disabled={mobile}>
            <Button variant={state.sourceMode === QuestionSourceSystemVolume ? "default" : "outline"}>{t("interview.recordMode.onlineInterviewOnComputer")}</Button>
          </RadioGroupItem>
          <RadioGroupItem asChild value={String(QuestionSourceMicrophone)}>
            <Button variant={state.sourceMode === QuestionSourceMicrophone ? "default" : "outline"}>
              {mobile ? t("interview.recordMode.microphoneAssist") : t("interview.recordMode.onlineInterviewOtherDevice")}
            </Button>
          </RadioGroupItem>
        </RadioGroup>
      )}
      <PreStartChecklist isWrittenTest={state.isWrittenTest} sourceMode={state.sourceMode} />
      <div className="flex flex-wrap gap-2">
        <Button disabled={state.starting} onClick={() => void controller.startInterviewSession()}>
          {t("interview.live.start")}
        </Button>
        {!state.isWrittenTest && (
          <Button type="button" variant="outline" disabled={state.starting} onClick={onOpenAudioCheck}>
            <AudioLines className="size-4" aria-hidden />
            {t("interview.audioCheck.title")}
          </Button>
        )}
        {/* A written test runs in the desktop client: on a phone the way there is its download link. */}
        {state.isWrittenTest && narrow && (
          <Button type="button" variant="outline" onClick={() => void download.copy()}>
            <Copy className="size-4" aria-hidden />
            {t("interview.mobileDetail.copyDesktopLinks")}
          </Button>
        )}
        <UserGuideButton isWrittenTest={state.isWrittenTest} />
      </div>
      {download.dialog}
    </section>
  );
}
