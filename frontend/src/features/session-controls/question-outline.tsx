/**
 * The question outline of the live session page: one entry per card in the
 * card list's own order (oldest first for a finished record, newest first
 * otherwise). An entry scrolls its card to the top of the list; the entry of
 * the card nearest the list's top is marked current.
 */
import { ChevronRight, ListOrdered } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, mergeClassNames } from "@/components/ui";
import type { SessionMessage } from "@/features/questions/session-message";
import { outlineEntryText } from "./outline-entry";

/** Anchoring stays off while a jump's smooth scroll runs. */
export const outlineJumpSuspendMs = 1000;
/** On the narrow layout the panel closes first; the scroll follows once it is gone. */
export const narrowJumpDelayMs = 300;

export interface QuestionOutlineProps {
  cards: readonly Pick<SessionMessage, "messageId" | "question" | "questionIsHtml" | "images">[];
  /** The cards are listed oldest first (a finished record). */
  oldestFirst: boolean;
  isWrittenTest: boolean;
  narrow: boolean;
  /** The card list; it scrolls itself while the record is not finished. */
  container: HTMLElement | null;
  getCardElement(id: string): Element | null | undefined;
  /** Suspends the list's reading anchor for the given time. */
  suspendAnchor(durationMs: number): void;
  className?: string;
}

function scrollsItself(element: HTMLElement): boolean {
  const overflow = getComputedStyle(element).overflowY;
  return (overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight;
}

/** Scrolls the card's top to the top of the list (or of the page, when the list does not scroll itself). */
function scrollCardToTop(container: HTMLElement | null, card: Element) {
  if (container && scrollsItself(container)) {
    const top = container.scrollTop + card.getBoundingClientRect().top - container.getBoundingClientRect().top;
    container.scrollTo({ top, behavior: "smooth" });
  } else {
    card.scrollIntoView({ behavior: "smooth", block: "start" });
  }
}

/** The id of the card whose top is closest to the list's top (the viewport's top when the list does not scroll). */
function nearestCardId(container: HTMLElement | null, ids: readonly string[], getCardElement: (id: string) => Element | null | undefined): string | null {
  const reference = container && scrollsItself(container) ? container.getBoundingClientRect().top : 0;
  let best: string | null = null;
  let bestDistance = Infinity;
  for (const id of ids) {
    const element = getCardElement(id);
    if (!element) continue;
    const distance = Math.abs(element.getBoundingClientRect().top - reference);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = id;
    }
  }
  return best;
}

export function QuestionOutline({ cards, oldestFirst, isWrittenTest, narrow, container, getCardElement, suspendAnchor, className }: QuestionOutlineProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(!narrow);
  const [currentId, setCurrentId] = useState<string | null>(null);
  // Wide layouts open the panel when they become wide; the narrow one starts closed.
  useEffect(() => {
    setOpen(!narrow);
  }, [narrow]);

  const latest = useRef({ cards, getCardElement, container });
  latest.current = { cards, getCardElement, container };

  // The current entry, recomputed at most once per animation frame on scroll and resize.
  useEffect(() => {
    let frame = 0;
    const update = () => {
      frame = 0;
      const { cards: list, getCardElement: lookup, container: box } = latest.current;
      setCurrentId(
        nearestCardId(
          box,
          list.map((c) => c.messageId),
          lookup,
        ),
      );
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(update);
    };
    // Capturing on the document sees the list's own scrolling and the page's.
    document.addEventListener("scroll", schedule, { capture: true, passive: true });
    window.addEventListener("resize", schedule);
    schedule();
    return () => {
      document.removeEventListener("scroll", schedule, { capture: true });
      window.removeEventListener("resize", schedule);
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, []);
  // The list changed: the nearest card may be another one.
  useEffect(() => {
    const id = requestAnimationFrame(() => {
      const { cards: list, getCardElement: lookup, container: box } = latest.current;
      setCurrentId(
        nearestCardId(
          box,
          list.map((c) => c.messageId),
          lookup,
        ),
      );
    });
    return () => cancelAnimationFrame(id);
  }, [cards, container]);

  const jumpTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (jumpTimer.current !== null) clearTimeout(jumpTimer.current);
    },
    [],
  );
  const jump = (id: string) => {
    const go = () => {
      jumpTimer.current = null;
      const card = latest.current.getCardElement(id);
      if (!card) return;
      suspendAnchor(outlineJumpSuspendMs);
      scrollCardToTop(latest.current.container, card);
    };
    if (jumpTimer.current !== null) clearTimeout(jumpTimer.current);
    if (narrow) {
      setOpen(false);
      jumpTimer.current = setTimeout(go, narrowJumpDelayMs);
    } else {
      go();
    }
  };

  const title = isWrittenTest ? t("interview.outline.writtenTestQuestions") : t("interview.outline.interviewQuestions");
  const count = cards.length;

  if (!open) {
    return (
      <button
        type="button"
        data-slot="question-outline-tab"
        aria-expanded={false}
        onClick={() => setOpen(true)}
        className={mergeClassNames(
          narrow
            ? "inline-flex items-center gap-1.5 self-start rounded-md border px-2.5 py-1 text-sm text-muted-foreground hover:bg-accent"
            : "flex shrink-0 items-center gap-1.5 self-start rounded-md border px-1.5 py-3 text-sm text-muted-foreground [writing-mode:vertical-rl] hover:bg-accent",
          className,
        )}
      >
        <ListOrdered className="size-4" aria-hidden="true" />
        {t("interview.outline.expandQuestionList")}
      </button>
    );
  }

  return (
    <nav
      data-slot="question-outline"
      aria-label={title}
      className={mergeClassNames(
        "flex flex-col rounded-lg border bg-background",
        narrow ? "max-h-[60vh] w-full" : "max-h-[70vh] w-64 shrink-0",
        className,
      )}
    >
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <div className="min-w-0 flex-1">
          <h2 className="truncate text-sm font-medium">{title}</h2>
          <p data-slot="question-outline-count" className="text-xs text-muted-foreground">
            {t("interview.outline.totalQuestions", { count })}
          </p>
        </div>
        <Button type="button" variant="ghost" size="icon" aria-expanded={true} aria-label={t("interview.outline.collapseQuestionList")} onClick={() => setOpen(false)}>
          <ChevronRight className={narrow ? "-rotate-90" : undefined} aria-hidden="true" />
        </Button>
      </div>
      {count === 0 ? (
        <p className="px-3 py-4 text-sm text-muted-foreground">{t("interview.outline.noQuestions")}</p>
      ) : (
        <ol className="min-h-0 flex-1 space-y-0.5 overflow-y-auto p-1.5">
          {cards.map((card, position) => {
            // Questions keep their number in asking order whichever way the list runs.
            const index = oldestFirst ? position + 1 : count - position;
            const current = card.messageId === currentId;
            return (
              <li key={card.messageId}>
                <button
                  type="button"
                  data-slot="question-outline-entry"
                  data-message-id={card.messageId}
                  aria-current={current ? "true" : undefined}
                  aria-label={t("interview.outline.jumpToQuestion", { index })}
                  title={t("interview.outline.jumpToQuestion", { index })}
                  onClick={() => jump(card.messageId)}
                  className={mergeClassNames(
                    "flex w-full items-baseline gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
                    current && "bg-accent font-medium",
                  )}
                >
                  <span className="shrink-0 text-xs text-muted-foreground tabular-nums">{index}</span>
                  <span data-slot="question-outline-text" className="min-w-0 break-words">
                    {outlineEntryText(card, { narrow, panelOpen: open })}
                  </span>
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </nav>
  );
}
