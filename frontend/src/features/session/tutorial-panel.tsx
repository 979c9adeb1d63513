/**
 * The tutorial video of a running interview: while the interview has no
 * cards yet on the wide layout, a button opens a floating panel with the
 * video in the video site's embedded player. The panel closes by itself when
 * the record stops running, for written tests and on the narrow layout. No
 * configured video: no button.
 */
import { PlayCircle, XIcon } from "lucide-react";
import { memo, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui";
import { toEmbeddedPlayerUrl, tutorialVideoUrl } from "./tutorial-video";

export interface TutorialPanelProps {
  running: boolean;
  isWrittenTest: boolean;
  narrow: boolean;
  hasCards: boolean;
  /** The video's page (the build setting by default). */
  videoUrl?: string;
}

export const TutorialPanel = memo(function TutorialPanel({ running, isWrittenTest, narrow, hasCards, videoUrl = tutorialVideoUrl }: TutorialPanelProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const allowed = running && !isWrittenTest && !narrow && videoUrl !== "";
  useEffect(() => {
    if (!allowed) setOpen(false);
  }, [allowed]);
  if (!allowed) return null;
  return (
    <>
      {!hasCards && (
        <div data-slot="tutorial-button" className="flex flex-col items-start gap-1">
          <Button type="button" variant="outline" onClick={() => setOpen(true)} aria-expanded={open}>
            <PlayCircle className="size-4" aria-hidden />
            {t("interview.mockInterviewTest.button")}
          </Button>
          <p className="text-xs text-muted-foreground">{t("interview.mockInterviewTest.buttonHint")}</p>
        </div>
      )}
      {open && (
        <section
          role="dialog"
          aria-modal="false"
          aria-label={t("interview.mockInterviewTest.panelTitle")}
          data-slot="tutorial-panel"
          className="fixed right-4 bottom-4 z-40 w-[28rem] max-w-[calc(100vw-2rem)] space-y-2 rounded-lg border bg-popover p-3 text-popover-foreground shadow-lg"
        >
          <header className="flex items-center justify-between gap-2">
            <h2 className="text-sm font-semibold">{t("interview.mockInterviewTest.panelTitle")}</h2>
            <Button type="button" variant="ghost" size="sm" className="size-8 p-0" aria-label={t("interview.mockInterviewTest.close")} onClick={() => setOpen(false)}>
              <XIcon className="size-4" aria-hidden />
            </Button>
          </header>
          <iframe
            title={t("interview.mockInterviewTest.panelTitle")}
            src={toEmbeddedPlayerUrl(videoUrl)}
            className="aspect-video w-full rounded-md border-0 bg-black"
            allow="autoplay; fullscreen; picture-in-picture"
            allowFullScreen
          />
          <p className="text-xs text-muted-foreground">{t("interview.mockInterviewTest.closeHint")}</p>
        </section>
      )}
    </>
  );
});
