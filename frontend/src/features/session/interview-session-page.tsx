/**
 * The live session page: the way back, the record's header, its ready
 * screen, the capture strip, the typed question, the cards and below them the
 * screenshot toolbar (desktop) or the notice that screenshots need the
 * desktop client (browser). What runs the session lives in
 * `useInterviewSession` (features/session).
 */
import { memo, useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { useLocation, useNavigate as useRouterNavigate, useParams } from "react-router";
import { Button, EmptyState, PageContainer } from "@/components/ui";
import { ScreenshotToolbar } from "@/features/image-questions/screenshot-toolbar";
import { TypedQuestionInput } from "@/features/questions/typed-question-input";
import { SessionToolsMenu } from "@/features/session-controls/session-tools-menu";
import { formatAccelerator } from "@/features/shortcuts/shortcut-registry";
import { useShortcutConfig, useShortcutStatuses } from "@/features/shortcuts/use-shortcut-config";
import { isDesktopRuntime } from "@/native";
import { SyncLinkDialog } from "@/features/sync-link/sync-link-dialog";
import { TranslationProvider } from "@/features/translation";
import { useShownAfterPaint } from "@/lib/after-paint";
import { keepFromMe } from "@/lib/from-me-navigation";
import { displayErrorMessageOr } from "@/services/error-messages";
import { RecordStatus } from "@/services/service-enums";
import { AudioCheckDialog } from "./audio-check-dialog";
import { DesktopClientRequiredDialog } from "./desktop-client-required-dialog";
import { FinishConfirmDialog } from "./finish-confirm-dialog";
import { LiveCaptureStrip } from "./live-capture-strip";
import { ReadyScreen } from "./ready-screen";
import { SessionCardList } from "./session-card-list";
import { parseSessionSlug } from "./session-route";
import { SessionPageBoundary } from "./session-page-boundary";
import { SessionPageHeader } from "./session-page-header";
import { ShortcutGuide } from "./shortcut-guide";
import { ScreenshotDesktopNotice } from "./screenshot-desktop-notice";
import { TutorialPanel } from "./tutorial-panel";
import { useInterviewSession } from "./use-interview-session";

export function InterviewSessionPage() {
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

/** Back to the list of the record's kind, keeping the from-me marker. */
const SessionBackButton = memo(function SessionBackButton({ writtenTest }: { writtenTest: boolean }) {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  const { search } = useLocation();
  return (
    <Button type="button" variant="ghost" size="sm" className="self-start" data-slot="session-back" onClick={() => void navigate(keepFromMe(search, writtenTest ? "/written-test" : "/interview"))}>
      <ArrowLeft className="size-4" aria-hidden />
      {t("common.back")}
    </Button>
  );
});

function InterviewSession({ recordId }: { recordId: number }) {
  const { t } = useTranslation();
  const session = useInterviewSession(recordId);
  const { record, info, status, state, controller, narrow } = session;
  const [audioCheckOpen, setAudioCheckOpen] = useState(false);
  const shortcuts = useShortcutConfig();
  const shortcutStatuses = useShortcutStatuses();
  // The guide is a long table: it comes a frame after the running layout, which is painted first
  // (the card list shows nothing in its place meanwhile, not its "no speech yet" line).
  const guideShown = useShownAfterPaint(status === RecordStatus.RecordStatusInProgress || status === RecordStatus.RecordStatusPause);
  if (record.isError) {
    return (
      <PageContainer>
        <EmptyState title={t("interview.live.loadFailed", { message: displayErrorMessageOr(record.error, t("error.unknown.reason")) })} />
      </PageContainer>
    );
  }
  if (!info || status === null) return <PageContainer aria-busy="true">{t("interview.loading")}</PageContainer>;

  const ready = status === RecordStatus.RecordStatusReady;
  const running = status === RecordStatus.RecordStatusInProgress;
  const ended = status === RecordStatus.RecordStatusFinish;
  const showShortcutGuide = (running || status === RecordStatus.RecordStatusPause) && session.cards.cards.length === 0;
  const toolsMenu = (ready || running || status === RecordStatus.RecordStatusPause) && (
    <SessionToolsMenu {...session.tools} fast={session.fast} images={session.images} isWrittenTest={state.isWrittenTest} inProgress={running} finishing={state.finishing} narrow={narrow} readAloud={session.readAloud} />
  );
  return (
    <PageContainer data-slot="interview-session" data-status={status} data-paused={state.paused} data-recording={state.mainRecording}>
      <SessionBackButton writtenTest={state.isWrittenTest} />
      <SessionPageHeader info={info} cards={session.cards.cards} status={status} state={state} controller={controller} toolsMenu={toolsMenu}
        meterRef={session.meterRef}
        onOpenSyncLink={session.openSyncLink}
        onEnd={session.end}
      />
      {ready && <ReadyScreen controller={controller} state={state} mobile={session.mobile} narrow={narrow} onOpenAudioCheck={() => setAudioCheckOpen(true)} />}
      {running && !state.isWrittenTest && <LiveCaptureStrip controller={controller} state={state} switcherRef={session.switcherRef} auxiliaryRecording={session.auxiliaryRecording} recognition={session.recognition} />}
      <TutorialPanel running={running} isWrittenTest={state.isWrittenTest} narrow={narrow} hasCards={session.cards.cards.length > 0} />
      {running && <TypedQuestionInput onSubmit={session.submitTypedQuestion} />}

      {/* Completed questions and answers are translated while the interview runs (not paused); stored translations show always. */}
      <TranslationProvider record={record.data} recordId={recordId} active={running && !state.paused && !state.isWrittenTest} refreshSettings={session.readTranslationSettings}>
        <SessionCardList
          {...session.cards}
          emptyContent={
            !showShortcutGuide ? undefined : guideShown ? (
              <ShortcutGuide
                config={shortcuts.config}
                platform={shortcuts.platform}
                statuses={shortcutStatuses}
                desktop={isDesktopRuntime()}
                isWrittenTest={state.isWrittenTest}
                tripleClickPhase={session.images.snapshot.tripleClick.phase}
              />
            ) : (
              <></>
            )
          }
          recordId={recordId} sourceMode={state.sourceMode} ended={ended} isWrittenTest={state.isWrittenTest} narrow={narrow} />
      </TranslationProvider>
      {/* Below the cards: the desktop's screenshot toolbar, or the browser's notice that screenshots need the desktop client. */}
      <ScreenshotToolbar api={session.images} locked={state.finishing} multiImageShortcut={formatAccelerator(shortcuts.config.multiImage, shortcuts.platform)} />
      {session.showScreenshotNotice && <ScreenshotDesktopNotice />}
      <FinishConfirmDialog open={session.finishDialog.open} finishing={state.finishing} onOpenChange={session.finishDialog.setOpen} onConfirm={() => controller.endInterviewSession()} />
      <AudioCheckDialog open={audioCheckOpen} onOpenChange={setAudioCheckOpen} inSession={!ready} controller={controller} state={state} narrow={narrow} />
      <DesktopClientRequiredDialog open={session.desktopDialog.open} onClose={session.desktopDialog.close} />
      <SyncLinkDialog open={session.syncDialog.open} onClose={() => session.syncDialog.setOpen(false)} recordId={recordId} />
    </PageContainer>
  );
}
