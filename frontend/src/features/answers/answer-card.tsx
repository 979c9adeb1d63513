/**
 * `AnswerCard`: one question of a live session with its answer. The card
 * asks for its own answer when its question ends (see
 * use-card-answer-request.ts) and shows the streamed thinking, the answer
 * as Markdown and the tools the service used.
 */
import { Loader2 } from "lucide-react";
import { memo, useEffect, useRef, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { MarkdownContent } from "@/components/markdown/markdown-content";
import { Button, mergeClassNames } from "@/components/ui";
import { type CopilotMode, type QuestionSource, MessageRole } from "@/services/service-enums";
import { isHtmlQuestion, isImageCard, type SessionMessage } from "@/features/questions/session-message";
import { copyAnswerText } from "./copy-answer-text";
import { sanitizeQuestionHtml } from "./sanitize-question-html";
import { FastResponseBadge, ToolTraceSummary, VisionProgress } from "./tool-trace-view";
import { TranslatedSlot } from "./translation-slot";
import { useCardAnswerRequest } from "./use-card-answer-request";
import type { AnswerStreamOptions } from "./answer-stream";

export interface AnswerCardProps {
  message: SessionMessage;
  recordId: number;
  mediaSource: QuestionSource;
  copilotMode: CopilotMode;
  sessionEnded: boolean;
  isMobile?: boolean;
  contentFontSizePx?: number;
  onAnswer(cardId: string, chunk: string): void;
  onAnswerEnd(cardId: string): void;
  onRoleChange(cardId: string, role: MessageRole): void;
  /** Given only for the current pending card of a running interview. */
  onAnswerImmediately?: (cardId: string) => void;
  /** The page's element reference for scrolling. */
  cardRef?: Ref<HTMLDivElement>;
  /** Transport overrides for tests. */
  transport?: Pick<AnswerStreamOptions, "baseUrl" | "headers" | "fetch">;
}

/** The last three characters of an open question are dimmed: they may still change. */
function OpenQuestionText({ text, open }: { text: string; open: boolean }) {
  const chars = Array.from(text);
  if (!open || text.length <= 4) return <>{text}</>;
  return (
    <>
      {chars.slice(0, -3).join("")}
      <span className="opacity-50">{chars.slice(-3).join("")}</span>
    </>
  );
}

function ImageThumbnails({ images }: { images: string[] }) {
  const [preview, setPreview] = useState<string | null>(null);
  useEffect(() => {
    if (!preview) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" || event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        setPreview(null);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [preview]);
  return (
    <div className="flex flex-wrap gap-2">
      {images.map((src, index) => (
        <button key={`${src}-${index}`} type="button" onClick={() => setPreview(src)} className="overflow-hidden rounded border border-border">
          <img src={src} alt="" className="max-w-[180px]" />
        </button>
      ))}
      {preview ? (
        <div role="dialog" aria-modal="true" className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4" onClick={() => setPreview(null)}>
          <img src={preview} alt="" className="max-h-full max-w-full object-contain" />
        </div>
      ) : null}
    </div>
  );
}

function ThinkingBlock({ message, isMobile }: { message: SessionMessage; isMobile: boolean }) {
  const { t } = useTranslation();
  const ended = message.isThinkEnd === true;
  const [expanded, setExpanded] = useState(message.isThinkExpanded ?? !ended);
  const body = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (ended) setExpanded(false);
  }, [ended]);
  useEffect(() => {
    if (message.isThinkExpanded !== undefined) setExpanded(message.isThinkExpanded);
  }, [message.isThinkExpanded]);
  useEffect(() => {
    // Follow the end of the thinking while it grows.
    if (!ended && expanded && body.current) body.current.scrollTop = body.current.scrollHeight;
  }, [message.thinkContent, ended, expanded]);
  return (
    <div className="rounded-md border border-dashed border-border bg-muted/40 p-2">
      <button type="button" className="flex w-full items-center gap-1.5 text-left text-xs font-medium text-muted-foreground" onClick={() => ended && setExpanded((v) => !v)}>
        <span className={mergeClassNames(!ended && "animate-pulse")}>🤔 {t("interview.detail.thinking")}</span>
        {ended ? <span className="ml-auto">{expanded ? t("interview.detail.clickToCollapse") : t("interview.detail.clickToExpand")}</span> : null}
      </button>
      {expanded ? (
        <div ref={body} className={mergeClassNames("mt-1 text-xs break-words whitespace-pre-wrap text-muted-foreground", !isMobile && "max-h-[200px] overflow-y-auto")}>
          {message.thinkContent}
        </div>
      ) : null}
    </div>
  );
}

function AnswerCardView(props: AnswerCardProps) {
  const { message, sessionEnded, isMobile = false, contentFontSizePx, onAnswerImmediately } = props;
  const { t } = useTranslation();
  const ownError = useCardAnswerRequest(props);
  const image = isImageCard(message);
  const html = isHtmlQuestion(message);
  const candidate = message.role === MessageRole.MessageRoleCandidate;
  const questionEnded = message.isQuestionEnd === true;
  const answer = message.answer ?? "";
  const errorText = message.answerError || ownError?.text || "";
  const emptyAnswer = message.isAnswerEnd === true && answer.trim() === "" && !errorText;
  const canAnswerNow =
    onAnswerImmediately !== undefined && !questionEnded && !sessionEnded && !candidate && !image && message.question.trim() !== "";

  return (
    <div
      ref={props.cardRef}
      data-slot="answer-card"
      data-message-id={message.messageId}
      data-role={message.role ?? "none"}
      className={mergeClassNames(
        "space-y-2 rounded-lg border p-3",
        candidate ? "border-border bg-card" : "border-blue-200 bg-blue-50/60 dark:border-blue-900 dark:bg-blue-950/30",
      )}
    >
      <div className="flex items-center gap-2 text-xs font-medium text-muted-foreground">
        {message.pending ? (
          <>
            <Loader2 className="size-3.5 animate-spin" aria-hidden />
            <span>{t("interview.detail.identifying")}</span>
          </>
        ) : candidate && image ? (
          // A screenshot collected for a multi-image question gets no answer of its own; it is nobody's speech.
          <span data-slot="collected-image-label">🖼️ {t("interview.detail.collectedImage")}</span>
        ) : candidate ? (
          <span>👨‍💼 {t("interview.detail.candidate")}</span>
        ) : (
          <span>🧑🏻‍💻 {t("interview.detail.interviewer")}</span>
        )}
        {canAnswerNow ? (
          <Button type="button" size="sm" variant="outline" className="ml-auto h-7 px-2 text-xs md:h-7" onClick={() => onAnswerImmediately(message.messageId)}>
            {t("interview.answerNow")}
          </Button>
        ) : null}
      </div>

      <TranslatedSlot kind="question" text={message.question} complete={questionEnded} eligible={!candidate && !html && !image}>
        {image && message.images ? (
          <ImageThumbnails images={message.images} />
        ) : html ? (
          <div className="text-sm font-medium break-words" dangerouslySetInnerHTML={{ __html: sanitizeQuestionHtml(message.question) }} />
        ) : (
          <div className="text-sm font-medium break-words whitespace-pre-wrap" data-testid="question-text">
            <OpenQuestionText text={message.question} open={!questionEnded} />
          </div>
        )}
      </TranslatedSlot>

      {!candidate && questionEnded ? (
        <AnswerArea message={message} errorText={errorText} emptyAnswer={emptyAnswer} image={image} isMobile={isMobile} fontSizePx={contentFontSizePx} />
      ) : null}
    </div>
  );
}

interface AnswerAreaProps {
  message: SessionMessage;
  errorText: string;
  emptyAnswer: boolean;
  image: boolean;
  isMobile: boolean;
  fontSizePx: number | undefined;
}

function AnswerArea({ message, errorText, emptyAnswer, image, isMobile, fontSizePx }: AnswerAreaProps) {
  const { t } = useTranslation();
  const answer = message.answer ?? "";
  const thinking = Boolean(message.thinkContent);
  const notice =
    errorText || emptyAnswer ? (
      <div role="alert" className="rounded-md border border-amber-300 bg-amber-50 p-2 text-sm text-amber-800 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-200">
        {errorText || t("interview.detail.emptyAnswer")}
      </div>
    ) : null;
  // A stream that failed part-way keeps what it had streamed; the notice follows it.
  if (notice && answer === "" && !thinking) return notice;
  return (
    <div className="space-y-2" data-testid="answer-area">
      {thinking ? (
        <>
          {answer === "" ? <ToolTraceSummary trace={message.toolTrace} compact /> : null}
          <ThinkingBlock message={message} isMobile={isMobile} />
        </>
      ) : null}
      {image && answer === "" && message.visionProgressStage && !notice ? <VisionProgress stage={message.visionProgressStage} trace={message.toolTrace ?? null} /> : null}
      {answer !== "" ? (
        <div className="space-y-1" data-slot="answer-content" data-answer-end={message.isAnswerEnd === true}>
          <div className="flex items-center gap-1.5 text-xs font-medium text-muted-foreground">
            <span>🤖 {t("interview.detail.aiAssistant")}</span>
            <FastResponseBadge fastResponse={message.fastResponse === true} />
            <ToolTraceSummary trace={message.toolTrace} compact inline />
            <Button type="button" variant="ghost" size="sm" className="ml-auto h-7 px-2 text-xs md:h-7" onClick={() => void copyAnswerText(answer)}>
              {t("common.copy")}
            </Button>
          </div>
          <TranslatedSlot kind="answer" text={answer} complete={message.isAnswerEnd === true} eligible isMobile={isMobile} fontSizePx={fontSizePx}>
            <MarkdownContent content={answer} streaming={message.isAnswerEnd !== true} fitWidth isMobile={isMobile} {...(fontSizePx !== undefined ? { fontSizePx } : {})} />
          </TranslatedSlot>
        </div>
      ) : null}
      {notice}
      {answer === "" && !(image && message.visionProgressStage) && !thinking && !notice ? (
        <div className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          <span>{t("interview.detail.aiThinking")}</span>
          <ToolTraceSummary trace={message.toolTrace} compact inline />
        </div>
      ) : null}
    </div>
  );
}

export const AnswerCard = memo(AnswerCardView);
