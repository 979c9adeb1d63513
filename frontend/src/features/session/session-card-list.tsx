/**
 * The live page's question cards with their outline. While the record runs
 * the list scrolls on its own, keeps the card being read in place while newer
 * cards arrive at the top, and offers a way back to the newest card with the
 * count of cards that arrived meanwhile; an ended record lists every card
 * oldest first in the page's own flow.
 */
import { useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui";
import { AnswerCard } from "@/features/answers/answer-card";
import type { SessionMessage } from "@/features/questions/session-message";
import { QuestionOutline } from "@/features/session-controls/question-outline";
import { useScrollAnchor } from "@/features/session-controls/use-scroll-anchor";
import { CopilotMode, type MessageRole } from "@/services/service-enums";
import type { QuestionSourceMode } from "./audio-source";
import { useNewCardCounter } from "./use-new-card-counter";

export interface SessionCardListProps {
  cards: SessionMessage[];
  recordId: number;
  sourceMode: QuestionSourceMode;
  ended: boolean;
  isWrittenTest: boolean;
  narrow: boolean;
  onAnswer(id: string, chunk: string): void;
  onAnswerEnd(id: string): void;
  onRoleChange(id: string, role: MessageRole): void;
  /** The card of the question still being heard, which may be answered at once. */
  pendingId: string | null;
  /** Given while the interview runs unpaused. */
  onAnswerNow: ((id: string) => void) | undefined;
  contentFontSizePx: number;
  /** Filled with a function that scrolls the list (or, for an ended record, the window) by some pixels. */
  scrollRef?: RefObject<((deltaPx: number) => void) | null>;
  /** What the list shows while it has no card (the shortcut guide while the record runs); default: a short note. */
  emptyContent?: ReactNode;
}

export function SessionCardList({ cards, recordId, sourceMode, ended, isWrittenTest, narrow, onAnswer, onAnswerEnd, onRoleChange, pendingId, onAnswerNow, contentFontSizePx, scrollRef, emptyContent }: SessionCardListProps) {
  const { t } = useTranslation();
  const [listElement, setListElement] = useState<HTMLElement | null>(null);
  const cardElements = useRef(new Map<string, HTMLElement>());
  const cardIds = useMemo(() => cards.map((card) => card.messageId), [cards]);
  const scrollAnchor = useScrollAnchor({
    container: listElement,
    getItemElement: (id) => cardElements.current.get(id),
    itemIds: cardIds,
    enabled: !ended,
  });
  const newCards = useNewCardCounter(cards.length, ended, scrollAnchor);
  const { suspend } = scrollAnchor;
  useEffect(() => {
    if (!scrollRef) return;
    const target = scrollRef as { current: ((deltaPx: number) => void) | null };
    target.current = (deltaPx) => {
      suspend(600);
      if (listElement && !ended) listElement.scrollBy({ top: deltaPx, behavior: "smooth" });
      else window.scrollBy({ top: deltaPx, behavior: "smooth" });
    };
    return () => {
      target.current = null;
    };
  }, [ended, listElement, scrollRef, suspend]);
  const backToLatest = () => {
    newCards.reset();
    scrollAnchor.suspend(1000);
    listElement?.scrollTo({ top: 0, behavior: "smooth" });
  };

  // A written test shows no list until it has a card (or something to show instead).
  if (isWrittenTest && cards.length === 0 && !emptyContent) return null;
  return (
    // The outline sits beside the list on wide layouts and above it on the narrow one.
    <div className={narrow ? "flex flex-col gap-2" : "flex items-start gap-3"}>
      {/* The back-to-latest button floats over the list, so showing it moves no card. */}
      <div className="relative min-w-0 flex-1">
        {newCards.count > 0 && !ended && (
          <Button
            type="button"
            variant="secondary"
            size="sm"
            data-slot="back-to-latest"
            className="absolute top-2 left-1/2 z-10 -translate-x-1/2 shadow-md"
            onClick={backToLatest}
          >
            {t("interview.detail.backToLatest", { count: newCards.count })}
          </Button>
        )}
        <section
          ref={setListElement}
          data-slot="session-messages"
          aria-label={t("interview.live.transcript")}
          className={ended ? "space-y-2" : "max-h-[70vh] space-y-2 overflow-y-auto"}
        >
          {cards.length === 0 && !ended && (emptyContent ?? <p className="text-sm text-muted-foreground">{t("interview.live.noSpeech")}</p>)}
          {cards.map((m) => (
            <article
              key={m.messageId}
              ref={(element) => {
                if (element) cardElements.current.set(m.messageId, element);
                else cardElements.current.delete(m.messageId);
              }}
              data-slot="session-message"
              data-question-end={m.isQuestionEnd}
              data-answer-end={m.isAnswerEnd === true}
            >
              <AnswerCard
                message={m}
                recordId={recordId}
                mediaSource={sourceMode}
                copilotMode={CopilotMode.CopilotModeVerbose}
                sessionEnded={ended}
                isMobile={narrow}
                contentFontSizePx={contentFontSizePx}
                onAnswer={onAnswer}
                onAnswerEnd={onAnswerEnd}
                onRoleChange={onRoleChange}
                {...(onAnswerNow && m.messageId === pendingId ? { onAnswerImmediately: onAnswerNow } : {})}
              />
            </article>
          ))}
        </section>
      </div>
      <QuestionOutline
        className={narrow ? "order-first" : "sticky top-2"}
        cards={cards}
        oldestFirst={ended}
        isWrittenTest={isWrittenTest}
        narrow={narrow}
        container={listElement}
        getCardElement={(id) => cardElements.current.get(id)}
        suspendAnchor={scrollAnchor.suspend}
      />
    </div>
  );
}
