/**
 * The live page's header: the title naming the record's kind and status and
 * the elapsed time (live for an interview in progress), and, while expanded,
 * the company, the position with its icon, the record's figures, the job description,
 * the tools menu (which holds read aloud), the phone-sync link and the pause
 * and end buttons. The status badges always show, and beside them, while an
 * interview runs, the compact meter of the channels it hears.
 */
import { useState, type ReactNode, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, PageHeader } from "@/components/ui";
import { positionCategoryIcon } from "@/features/positions/position-icon";
import { JobDescriptionButton } from "@/features/session-controls/job-description-button";
import { SessionFigures } from "@/features/session-controls/session-figures";
import { elapsedDisplay, sessionTitleKey, useElapsedSeconds } from "@/features/session-controls/session-header";
import { uiKey } from "@/i18n";
import { formatDuration } from "@/lib/format-duration";
import { QuestionSource, RecordStatus } from "@/services/service-enums";
import { cardsAsDetails } from "@/features/session-controls/session-stats";
import type { SessionMessage } from "@/features/questions/session-message";
import type { SessionRecordInfo } from "@/services/api-endpoint-hooks";
import { AudioLevelMeter, type AudioLevelMeterHandle } from "./audio-level-meter";
import type { RecordStatusValue, SessionController, SessionSnapshot } from "./session-controller";

const statusLabel = {
  [RecordStatus.RecordStatusReady]: uiKey("interview.live.status.ready"),
  [RecordStatus.RecordStatusInProgress]: uiKey("interview.live.status.inProgress"),
  [RecordStatus.RecordStatusFinish]: uiKey("interview.live.status.finished"),
  [RecordStatus.RecordStatusPause]: uiKey("interview.live.status.paused"),
};

export interface SessionPageHeaderProps {
  info: SessionRecordInfo;
  /** The page's card list (stored and live cards): the figures count it. */
  cards: readonly SessionMessage[];
  status: RecordStatusValue;
  state: SessionSnapshot;
  controller: SessionController;
  /** The tools menu, when the record offers it. */
  toolsMenu: ReactNode;
  /** The compact meter of both channels beside the status of a running interview. */
  meterRef: Ref<AudioLevelMeterHandle | null>;
  onOpenSyncLink(): void;
  onEnd(): void;
}

export function SessionPageHeader({ info, cards, status, state, controller, toolsMenu, meterRef, onOpenSyncLink, onEnd }: SessionPageHeaderProps) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = useState(true);
  const running = status === RecordStatus.RecordStatusInProgress;
  // The header's clock runs live only for an interview in progress.
  const liveSeconds = useElapsedSeconds(info.start_time, running && !state.isWrittenTest);
  const elapsed = elapsedDisplay(status, state.isWrittenTest, liveSeconds, info);
  return (
    <PageHeader
      title={<span data-slot="session-title">{t(sessionTitleKey(status, info.type))}</span>}
      description={
        <span className="flex flex-wrap items-center gap-x-3">
          {expanded && (
            <span data-slot="session-record" className="inline-flex items-center gap-1">
              {info.company}
              <span aria-hidden>·</span>
              {positionCategoryIcon(info.position)}
              {info.position}
            </span>
          )}
          <span data-slot="session-elapsed">
            {t("interview.elapsedTime")} {elapsed.kind === "none" ? "-" : formatDuration(elapsed.seconds, t).trim()}
          </span>
          {expanded && <SessionFigures details={cardsAsDetails(cards)} languageName={info.language_name} startTime={info.start_time} />}
          {expanded && !state.isWrittenTest && <JobDescriptionButton jobDescription={info.job_desc} />}
        </span>
      }
      action={
        <div className="flex flex-wrap items-center gap-2">
          <Button type="button" variant="ghost" size="sm" data-slot="header-expand-toggle" aria-expanded={expanded} onClick={() => setExpanded((open) => !open)}>
            {expanded ? t("interview.detail.collapseStats") : t("interview.detail.expandStats")}
          </Button>
          {expanded && toolsMenu}
          {expanded && (running || status === RecordStatus.RecordStatusReady || status === RecordStatus.RecordStatusPause) && (
            <Button type="button" variant="outline" size="sm" data-slot="sync-link-button" onClick={onOpenSyncLink}>
              {t("interview.crossPlatformSync")}
            </Button>
          )}
          {running && !state.isWrittenTest && (
            <AudioLevelMeter
              compact
              handleRef={meterRef}
              showSystem={state.sourceMode === QuestionSource.QuestionSourceSystemVolume}
              muted={state.paused}
              className="text-xs text-muted-foreground"
            />
          )}
          {running && state.paused ? (
            // Paused here: the record still runs on the service, so one badge says what the user did.
            <Badge data-slot="record-status" data-local-pause="true" variant="warning">
              {t("interview.live.localPaused")}
            </Badge>
          ) : (
            <Badge data-slot="record-status" variant={running ? "default" : "secondary"}>
              {t(statusLabel[status])}
            </Badge>
          )}
          {expanded && running && !state.isWrittenTest && (
            <Button variant="outline" disabled={state.pausing || state.switching !== null || state.finishing} onClick={() => controller.togglePause()}>
              {state.paused ? t("interview.live.resume") : t("interview.live.pause")}
            </Button>
          )}
          {expanded && (running || status === RecordStatus.RecordStatusReady) && (
            <Button variant="destructive" disabled={state.finishing} onClick={onEnd}>
              {state.finishing ? t("interview.finishConfirm.finishing") : t("interview.live.end")}
            </Button>
          )}
        </div>
      }
    />
  );
}
