/**
 * The sync viewer's screen, phone layout first: header with status, the
 * screenshot and pause buttons, banners, the item feed (newest first), the
 * question outline and the text-size settings.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { AlertTriangle, ArrowLeft, ArrowUp, Camera, Loader2, Pause, Play, Settings, X } from "lucide-react";
import { Button, useMediaQuery } from "@/components/ui";
import { useSnapshot } from "@/lib/snapshot-store";
import { outlineEntryText } from "@/features/session-controls/outline-entry";
import { defaultContentFontSize, maxContentFontSize, minContentFontSize, saveContentFontSize, useContentFontSize } from "@/features/window/content-font-size";
import { InterviewType } from "@/services/service-enums";
import { formatClock } from "./viewer-format";
import { EnlargedImage, ViewerItemCard } from "./viewer-item-card";
import { SyncViewerController, type ScrollCommand, type ViewerState } from "./sync-viewer-controller";
import { scrollViewer } from "./viewer-scroll";

export interface SyncViewerViewProps {
  controller: SyncViewerController;
  imageHeaders?: Record<string, string>;
  /** The page gives the controller its scroller through this. */
  scrollRef: { current: ((command: ScrollCommand) => void) | null };
}

function statusLabel(s: ViewerState, t: (key: string, options?: Record<string, unknown>) => string): string {
  const kind = s.record?.type === InterviewType.InterviewTypeWrittenTest ? t("interfaceText.assessment") : t("interfaceText.interview");
  if (s.ended) return t("interfaceText.sessionEnded", { kind });
  if (s.connected) return t("interfaceText.connected");
  if (s.reconnecting) return t("interfaceText.reconnectAttempt", { count: s.attempt });
  if (s.replaced) return t("interfaceText.replaced");
  return t("interfaceText.notConnected");
}

function screenshotTooltip(s: ViewerState, t: (key: string, options?: Record<string, unknown>) => string): string {
  if (s.ended) return statusLabel(s, t);
  if (s.paused) return t("interfaceText.resumeForScreenshot");
  if (s.connected && s.screenshotCooling) return t("interfaceText.waitForScreenshot");
  if (s.connected) return t("interfaceText.remoteScreenshot");
  return t("interfaceText.connectForScreenshot");
}

export function SyncViewerView({ controller, imageHeaders, scrollRef }: SyncViewerViewProps) {
  const { t: translate } = useTranslation();
  const t = translate as unknown as (key: string, options?: Record<string, unknown>) => string;
  const s = useSnapshot(controller.store);
  const wide = useMediaQuery("(min-width: 768px)");
  const navigate = useNavigate();
  const fontSize = useContentFontSize();
  const setFontSize = (size: number) => saveContentFontSize(size);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [outlineChoice, setOutlineChoice] = useState<boolean | null>(null);
  const outlineOpen = outlineChoice ?? wide;
  const [enlarged, setEnlarged] = useState<string | null>(null);
  const feed = useRef<HTMLDivElement | null>(null);
  const [showLatest, setShowLatest] = useState(false);
  const [activeId, setActiveId] = useState<string | null>(null);

  useLayoutEffect(() => {
    scrollRef.current = (command) => scrollViewer(command, feed.current);
    return () => {
      scrollRef.current = null;
    };
  }, [scrollRef]);

  // New chunks while the reader is away from the top: the "Latest" pill.
  const chunkCount = s.chunkCount;
  useEffect(() => {
    if (chunkCount === 0) return;
    const top = feed.current?.getBoundingClientRect().top ?? 0;
    if (top < -80 || window.scrollY > 80) setShowLatest(true);
  }, [chunkCount]);
  useEffect(() => {
    let frame = 0;
    const onScroll = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        if (window.scrollY <= 80) setShowLatest(false);
        const cards = feed.current?.querySelectorAll<HTMLElement>("[data-slot=viewer-item]") ?? [];
        let current: string | null = null;
        for (const card of cards) {
          if (card.getBoundingClientRect().bottom > 80) {
            current = card.dataset.sessionId ?? null;
            break;
          }
        }
        setActiveId(current);
      });
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    window.addEventListener("resize", onScroll);
    onScroll();
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", onScroll);
      window.removeEventListener("resize", onScroll);
    };
  }, [s.items.length]);

  const jumpTo = useCallback(
    (sessionId: string) => {
      const go = () => feed.current?.querySelector(`[data-session-id="${CSS.escape(sessionId)}"]`)?.scrollIntoView({ behavior: "smooth", block: "start" });
      if (!wide) {
        setOutlineChoice(false);
        window.setTimeout(go, 300);
      } else go();
    },
    [wide],
  );

  const questions = useMemo(() => s.items.filter((item) => item.question !== "" || item.images !== undefined), [s.items]);

  const header = (
    <header className="sticky top-0 z-20 border-b bg-background/95 px-3 py-2 backdrop-blur" data-slot="viewer-header">
      <div className="flex items-center gap-2">
        {!wide && (
          <Button variant="ghost" size="icon" aria-label={t("interfaceText.back")} onClick={() => navigate("/home")}>
            <ArrowLeft className="size-5" />
          </Button>
        )}
        <div className="min-w-0 flex-1">
          <h1 className="truncate text-base font-semibold">{wide ? t("interfaceText.sessionSync") : t("interfaceText.phoneSync")}</h1>
          <p className="truncate text-xs text-muted-foreground" data-slot="viewer-record">
            {[s.record?.company, s.record?.position].filter((p) => typeof p === "string" && p !== "").join(" - ")}
          </p>
        </div>
        <span
          className="rounded-full bg-muted px-2 py-0.5 text-xs"
          data-slot="viewer-status"
          data-state={s.ended ? "ended" : s.connected ? "connected" : s.reconnecting ? "reconnecting" : s.replaced ? "replaced" : "disconnected"}
          title={s.ended ? t("interfaceText.syncDisconnectedHistory") : undefined}
        >
          {statusLabel(s, t)}
        </span>
        <Button variant="ghost" size="icon" aria-label={t("interfaceText.syncSettings")} onClick={() => setSettingsOpen((open) => !open)}>
          <Settings className="size-5" />
        </Button>
        {s.connected && !s.ended && (
          <Button variant="outline" size={wide ? "sm" : "icon"} onClick={() => controller.setPaused(!s.paused)} aria-label={s.paused ? t("interfaceText.resumeSync") : t("interfaceText.pauseSync")} data-slot="viewer-pause">
            {s.paused ? <Play className="size-4" /> : <Pause className="size-4" />}
            {wide && (s.paused ? t("interfaceText.resumeSync") : t("interfaceText.pauseSync"))}
          </Button>
        )}
        {wide && !s.ended && <ScreenshotButton s={s} controller={controller} tooltip={screenshotTooltip(s, t)} label={t("interfaceText.fullScreenshot")} />}
      </div>
      {!wide && !s.ended && (
        <div className="mt-2">
          <ScreenshotButton s={s} controller={controller} tooltip={screenshotTooltip(s, t)} label={t("interfaceText.fullScreenshot")} full />
        </div>
      )}
    </header>
  );

  return (
    <div className="min-h-[var(--app-dynamic-viewport-height,100dvh)] bg-background text-foreground" data-slot="sync-viewer" data-route="/sync/:recordId">
      {header}
      {settingsOpen && (
        <SettingsPanel
          fontSize={fontSize}
          setFontSize={setFontSize}
          onClose={() => setSettingsOpen(false)}
          sheet={!wide}
          t={t}
        />
      )}
      <div className="mx-auto flex max-w-5xl gap-4 px-3 py-3">
        <main className="min-w-0 flex-1 space-y-3" ref={feed} data-slot="viewer-feed">
          {s.connected && !s.replaced && !s.ended && !s.expired && s.collected.length > 0 && (
            <p className="rounded-md bg-blue-50 p-2 text-sm text-blue-900" data-slot="viewer-multi-image">
              {t("interview.syncMultiImageCollectingHint")
                .split(/<\/?shortcut>/)
                .map((part, i) => (i === 1 ? <kbd key={i} className="rounded border bg-white px-1">{part}</kbd> : <span key={i}>{part}</span>))}
            </p>
          )}
          {s.replaced && !s.ended && (
            <div role="alert" className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900" data-slot="viewer-replaced">
              <p className="font-medium">{t("interfaceText.syncReplaced")}</p>
              <p>{t("interfaceText.syncReplacedHint")}</p>
            </div>
          )}
          {s.notice && (
            <div role="alert" className="relative rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-900" data-slot="viewer-notice">
              <button type="button" className="absolute right-2 top-2" aria-label={t("interfaceText.closeNotice")} onClick={() => controller.dismissNotice()}>
                <X className="size-4" />
              </button>
              <p className="font-medium">{s.notice.title}</p>
              {s.notice.reason && <p>{s.notice.reason}</p>}
              {s.notice.suggestion && <p>{s.notice.suggestion}</p>}
            </div>
          )}
          {s.paused && !s.replaced && !s.ended && (
            <p className="rounded-md bg-muted p-2 text-sm" data-slot="viewer-paused">
              {t("interfaceText.syncPaused")}
            </p>
          )}
          {s.items.length === 0 && !s.error && s.connected && !s.ended && !s.disconnectedBox && (
            <p className="flex items-center gap-2 py-8 text-sm text-muted-foreground" data-slot="viewer-waiting">
              <Loader2 className="size-4 animate-spin" aria-hidden />
              {t("interfaceText.waitingForSession")}
            </p>
          )}
          {s.error && <p className="text-sm text-red-600" data-slot="viewer-error">{s.error}</p>}
          {s.disconnectedBox && !s.error && !s.connected && !s.replaced && !s.ended && (
            <div className="flex items-center justify-between gap-2 rounded-md border p-3 text-sm" data-slot="viewer-disconnected">
              <span>{s.reconnecting ? t("interfaceText.reconnectAttempt", { count: s.attempt }) : t("interfaceText.reconnecting")}</span>
              <Button size="sm" variant="outline" onClick={() => window.location.reload()}>
                {t("interfaceText.refreshPage")}
              </Button>
            </div>
          )}
          {s.items.map((item) => (
            <ViewerItemCard
              key={item.sessionId}
              item={item}
              fontSizePx={fontSize}
              imageHeaders={imageHeaders}
              onOpenImage={setEnlarged}
              answerNow={
                item.pendingQuestionId && item.pendingQuestionId === s.pending?.id
                  ? {
                      enabled: controller.canAnswerNow() && !s.replaced,
                      sending: s.answerNowInFlight === item.pendingQuestionId,
                      onClick: () => void controller.sendAnswerNow(),
                    }
                  : undefined
              }
            />
          ))}
        </main>
        {outlineOpen ? (
          <>
            {!wide && <div className="fixed inset-0 z-30 bg-black/40" onClick={() => setOutlineChoice(false)} />}
            <aside
              className={wide ? "sticky top-16 h-fit w-64 shrink-0 rounded-lg border p-2" : "fixed inset-y-0 right-0 z-40 w-3/4 overflow-y-auto bg-background p-3 shadow-xl"}
              data-slot="viewer-outline"
            >
              <div className="mb-2 flex items-center justify-between">
                <h2 className="text-sm font-semibold">
                  {t("interfaceText.interviewQuestions")}
                  {!wide && <span className="ml-2 text-xs text-muted-foreground">{t("interfaceText.questionCount", { count: questions.length })}</span>}
                </h2>
                <button type="button" aria-label={t("interfaceText.hideQuestions")} onClick={() => setOutlineChoice(false)}>
                  <X className="size-4" />
                </button>
              </div>
              {questions.length === 0 ? (
                <p className="text-xs text-muted-foreground">{t("interfaceText.noQuestions")}</p>
              ) : (
                <ol className="space-y-1">
                  {questions.map((item) => (
                    <li key={item.sessionId}>
                      <button
                        type="button"
                        className={`w-full rounded px-2 py-1 text-left text-xs hover:bg-muted ${activeId === item.sessionId ? "bg-muted font-medium" : ""}`}
                        onClick={() => jumpTo(item.sessionId)}
                        data-slot="viewer-outline-entry"
                      >
                        <span className="block">{outlineEntryText({ question: item.question, images: item.images }, { narrow: !wide, panelOpen: true })}</span>
                        <span className="text-muted-foreground">{formatClock(item.time)}</span>
                      </button>
                    </li>
                  ))}
                </ol>
              )}
            </aside>
          </>
        ) : (
          <button
            type="button"
            className="fixed right-0 top-1/2 z-20 -translate-y-1/2 rounded-l-md border bg-background px-1 py-3 text-xs [writing-mode:vertical-rl]"
            onClick={() => setOutlineChoice(true)}
            data-slot="viewer-outline-tab"
          >
            {t("interfaceText.showQuestions")}
          </button>
        )}
      </div>
      {showLatest && (
        <button
          type="button"
          className="fixed bottom-16 left-1/2 z-30 flex -translate-x-1/2 items-center gap-1 rounded-full bg-primary px-3 py-1 text-sm text-primary-foreground shadow"
          onClick={() => {
            window.scrollTo({ top: 0, behavior: "smooth" });
            setShowLatest(false);
          }}
        >
          <ArrowUp className="size-4" />
          {t("interfaceText.latest")}
        </button>
      )}
      {enlarged && <EnlargedImage url={enlarged} onClose={() => setEnlarged(null)} />}
      <footer className="py-4 text-center text-xs text-muted-foreground">{t("interfaceText.syncFooter")}</footer>
    </div>
  );
}

function ScreenshotButton({ s, controller, tooltip, label, full = false }: { s: ViewerState; controller: SyncViewerController; tooltip: string; label: string; full?: boolean }) {
  return (
    <Button
      variant="outline"
      size="sm"
      className={full ? "w-full" : undefined}
      title={tooltip}
      disabled={!controller.canRequestScreenshot()}
      onClick={() => void controller.sendRemoteScreenshot()}
      data-slot="viewer-screenshot"
    >
      {s.screenshotSending ? <Loader2 className="size-4 animate-spin" /> : <Camera className="size-4" />}
      {label}
    </Button>
  );
}

function SettingsPanel({
  fontSize,
  setFontSize,
  onClose,
  sheet,
  t,
}: {
  fontSize: number;
  setFontSize(size: number): void;
  onClose(): void;
  sheet: boolean;
  t: (key: string, options?: Record<string, unknown>) => string;
}) {
  const panel = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    document.addEventListener("pointerdown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [onClose]);
  return (
    <div
      ref={panel}
      role="dialog"
      aria-label={t("interfaceText.syncSettings")}
      className={sheet ? "fixed inset-x-0 bottom-0 z-50 rounded-t-xl border bg-background p-4 shadow-xl" : "fixed right-4 top-16 z-50 w-72 rounded-lg border bg-background p-4 shadow-xl"}
      data-slot="viewer-settings"
    >
      <h2 className="text-sm font-semibold">{t("interfaceText.syncSettings")}</h2>
      <p className="mt-2 text-sm font-medium">{t("interfaceText.contentSize")}</p>
      <p className="text-xs text-muted-foreground">{t("interfaceText.contentSizeHint")}</p>
      <div className="mt-2 flex items-center gap-2">
        <Button size="sm" variant="outline" disabled={fontSize <= minContentFontSize} onClick={() => setFontSize(fontSize - 1)} aria-label={t("interfaceText.smallerText")}>
          A-
        </Button>
        <span className="min-w-20 text-center text-sm" data-slot="viewer-font-size">
          {fontSize}px{fontSize === defaultContentFontSize ? ` ${t("interfaceText.default")}` : ""}
        </span>
        <Button size="sm" variant="outline" disabled={fontSize >= maxContentFontSize} onClick={() => setFontSize(fontSize + 1)} aria-label={t("interfaceText.largerText")}>
          A+
        </Button>
      </div>
    </div>
  );
}

/** A link the page cannot use: no token or record in it, or one the service refused for this record. These texts are not translated. */
export function AccessRestricted() {
  return (
    <div className="flex min-h-dvh items-center justify-center p-6" data-slot="viewer-access-restricted">
      <div className="max-w-sm text-center">
        <h1 className="text-lg font-semibold">Access Restricted</h1>
        <p className="mt-1 text-sm text-muted-foreground">This link is invalid or has expired. Please request a new one.</p>
      </div>
    </div>
  );
}

export function ExpiredBox() {
  const { t } = useTranslation();
  return (
    <div className="flex min-h-dvh items-center justify-center p-6" data-slot="viewer-expired">
      <div role="alert" className="max-w-sm rounded-lg border border-amber-300 bg-amber-50 p-4 text-amber-900">
        <p className="flex items-center gap-2 font-semibold">
          <AlertTriangle className="size-5" />
          {t("interfaceText.syncExpired")}
        </p>
        <p className="mt-1 text-sm">{t("interfaceText.syncExpiredHint")}</p>
      </div>
    </div>
  );
}

export function notify(kind: "success" | "warning" | "error", text: string): void {
  if (kind === "success") toast.success(text);
  else if (kind === "warning") toast.warning(text);
  else toast.error(text);
}
