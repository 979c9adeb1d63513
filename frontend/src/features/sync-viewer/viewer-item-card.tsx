/**
 * One item of the sync viewer: the question, its images, the reasoning and
 * the answer. All of an item's rendering lives here, so the translation view
 * can wrap the question and answer texts in one place.
 */
import { memo, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Loader2, X } from "lucide-react";
import { MarkdownContent } from "@/components/markdown";
import { Button } from "@/components/ui";
import { FastResponseBadge, ToolTraceSummary } from "@/features/answers/tool-trace-view";
import { hasToolTrace } from "@/features/answers/tool-trace";
import { TranslatedSlot } from "@/features/answers/translation-slot";
import { formatClock } from "./viewer-format";
import type { SessionItem } from "./viewer-items";

export interface ViewerItemCardProps {
  item: SessionItem;
  fontSizePx: number;
  /** Shown on the current pending item: the "Answer now" button's state. */
  answerNow?: { enabled: boolean; sending: boolean; onClick: () => void };
  imageHeaders?: Record<string, string>;
  onOpenImage(url: string): void;
}

function Thinking({ text, complete, fontSizePx }: { text: string; complete: boolean; fontSizePx: number }) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = useState<boolean | null>(null);
  const open = expanded ?? !complete;
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!complete && box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [text, complete]);
  return (
    <div className="rounded-md bg-muted/60 p-2" data-slot="viewer-thinking">
      <div className="flex items-center justify-between text-xs text-muted-foreground">
        <span>💭 {t("interfaceText.aiReasoning")}</span>
        <button type="button" className="underline" onClick={() => setExpanded(!open)}>
          {open ? t("interfaceText.collapse") : t("interfaceText.expand")}
        </button>
      </div>
      {open && (
        <div ref={box} className="mt-1 max-h-[300px] overflow-y-auto whitespace-pre-wrap text-muted-foreground" style={{ fontSize: fontSizePx - 1 }}>
          {text}
        </div>
      )}
    </div>
  );
}

export const ViewerItemCard = memo(function ViewerItemCard({ item, fontSizePx, answerNow, imageHeaders, onOpenImage }: ViewerItemCardProps) {
  const { t } = useTranslation();
  const images = item.images ?? [];
  const hasImages = item.images !== undefined;
  const limitedBlank = item.outputLimit && item.answer.trim() === "";
  const showAnswer = hasImages && item.question === "" ? item.answer !== "" || hasToolTrace(item.toolTrace ?? null) : item.questionComplete && !limitedBlank;
  return (
    <article
      className="space-y-3 rounded-lg border bg-card p-3 shadow-sm"
      data-slot="viewer-item"
      data-session-id={item.sessionId}
      data-pending={item.pendingQuestionId ? "true" : undefined}
      data-image-count={hasImages ? item.images!.length : undefined}
    >
      {(item.question !== "" || item.pendingQuestionId) && (
        <section className="space-y-1" data-slot="viewer-question">
          <div className="flex items-center gap-2 text-xs text-muted-foreground">
            <span aria-hidden>🧑🏻‍💻</span>
            <span>{t("interfaceText.interviewer")}</span>
            <span>{formatClock(item.time)}</span>
            {answerNow && (
              <Button size="sm" variant="outline" className="ml-auto h-7" disabled={!answerNow.enabled} onClick={answerNow.onClick} data-slot="viewer-answer-now">
                {answerNow.sending ? t("interview.answerNowSending") : t("interview.answerNow")}
              </Button>
            )}
          </div>
          <TranslatedSlot kind="question" text={item.question} complete={item.questionComplete} eligible={!hasImages} fontSizePx={fontSizePx}>
            <p className="whitespace-pre-wrap font-medium" style={{ fontSize: fontSizePx }} data-slot="viewer-question-text">
              {item.question}
            </p>
          </TranslatedSlot>
        </section>
      )}
      {hasImages && (
        <div className="flex flex-wrap gap-2" data-slot="viewer-images">
          {images.map((url) => (
            <img
              key={url}
              src={url}
              alt=""
              role="button"
              tabIndex={0}
              referrerPolicy="no-referrer"
              className="max-h-64 cursor-zoom-in rounded border"
              onClick={() => onOpenImage(url)}
              onKeyDown={(event) => {
                if (event.key === "Enter" || event.key === " ") {
                  event.preventDefault();
                  onOpenImage(url);
                }
              }}
            />
          ))}
          {images.length < (item.images?.length ?? 0) && null}
        </div>
      )}
      {item.thinking !== undefined && item.thinking !== "" && <Thinking text={item.thinking} complete={item.thinkingComplete === true} fontSizePx={fontSizePx} />}
      {limitedBlank && (
        <div className="rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-900" data-slot="viewer-output-limit">
          <p className="font-medium">{t("error.codes.1008.title")}</p>
          <p>{t("error.codes.1008.reason")}</p>
          <p>{t("error.codes.1008.suggestion")}</p>
        </div>
      )}
      {showAnswer && (
        <section className="space-y-1" data-slot="viewer-answer" data-complete={item.answerComplete ? "true" : "false"}>
          <div className="flex items-center gap-2 text-xs text-muted-foreground">
            <span aria-hidden>🤖</span>
            <span>{t("interview.detail.aiAssistant")}</span>
            <FastResponseBadge fastResponse={item.fastResponse} />
          </div>
          {item.toolTrace && hasToolTrace(item.toolTrace) && <ToolTraceSummary trace={item.toolTrace} compact inline imageHeaders={imageHeaders} />}
          {item.answer === "" ? (
            <p className="flex items-center gap-2 text-sm text-muted-foreground">
              <Loader2 className="size-4 animate-spin" aria-hidden />
              {t("interview.answerThinking")}
            </p>
          ) : (
            <TranslatedSlot kind="answer" text={item.answer} complete={item.answerComplete} eligible fontSizePx={fontSizePx}>
              <MarkdownContent content={item.answer} streaming={!item.answerComplete} fontSizePx={fontSizePx} />
            </TranslatedSlot>
          )}
        </section>
      )}
    </article>
  );
});

export function EnlargedImage({ url, onClose }: { url: string; onClose(): void }) {
  const { t } = useTranslation();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4" onClick={onClose} data-slot="viewer-enlarged-image">
      <button type="button" className="absolute right-3 top-3 text-white" aria-label={t("interfaceText.closeImage")} onClick={onClose}>
        <X className="size-6" />
      </button>
      <img src={url} alt="" referrerPolicy="no-referrer" className="max-h-full max-w-full" />
    </div>
  );
}
