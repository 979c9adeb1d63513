import { ArrowLeft, Loader2, RefreshCw } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate, useParams } from "react-router";
import { Button, PageContainer, Skeleton, mergeClassNames } from "@/components/ui";
import { usePredictionRecord } from "@/services/api-endpoint-hooks";
import { PredictionStatusBadge, usePredictionStatus } from "./prediction-status-badge";
import { isPredictionActive, PredictionStatus } from "@/services/api-endpoint-hooks/prediction";
import { currentQuestionIndex, normalizePredictedQuestions, parseGuideId, questionNumber } from "./prediction-rules";

const anchorOf = (index: number) => `prediction-question-${index + 1}`;

/** One preparation guide: its status while it is built (reloaded every 5 s), then its questions with a table of contents. */
export function GuidePage() {
  const { t } = useTranslation();
  const { slug } = useParams();
  const navigate = useRouterNavigate();
  // Only digits reach the service path.
  const id = parseGuideId(slug);
  const guide = usePredictionRecord(id);
  const record = guide.data ?? null;
  const status = usePredictionStatus(record?.status);
  const questions = normalizePredictedQuestions(record?.questions);
  const [current, setCurrent] = useState(0);
  const articles = useRef<(HTMLElement | null)[]>([]);

  const updateCurrent = useCallback(() => {
    const tops = articles.current.slice(0, questions.length).map((el) => el?.getBoundingClientRect().top ?? Number.POSITIVE_INFINITY);
    const atEnd = window.innerHeight + window.scrollY >= document.documentElement.scrollHeight - 8;
    setCurrent(currentQuestionIndex(tops, atEnd));
  }, [questions.length]);

  useEffect(() => {
    if (questions.length === 0) return;
    const frame = requestAnimationFrame(updateCurrent);
    window.addEventListener("scroll", updateCurrent, { passive: true });
    window.addEventListener("resize", updateCurrent);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", updateCurrent);
      window.removeEventListener("resize", updateCurrent);
    };
  }, [questions.length, updateCurrent]);

  const jump = (index: number) => {
    setCurrent(index);
    articles.current[index]?.scrollIntoView({ behavior: "smooth", block: "start" });
    window.history.replaceState(window.history.state, "", `#${anchorOf(index)}`);
  };

  const followUps = questions.reduce((sum, q) => sum + q.followUpQuestions.length, 0);
  const shownCount = questions.length || record?.question_count || 0;

  let body;
  if (id !== null && guide.isLoading) body = <Skeleton className="h-64 w-full" />;
  else if (id === null || guide.isError || !record)
    body = <p className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950 dark:text-red-200">{t("interfaceText.prepDetailFailed")}</p>;
  else {
    let content;
    if (isPredictionActive(record.status))
      content = (
        <div className="flex flex-col items-center gap-2 py-10 text-center" data-slot="prediction-building">
          <Loader2 className="size-8 animate-spin text-muted-foreground" />
          <p className="font-medium">{t("interfaceText.creatingPrep")}</p>
          <p className="max-w-md text-sm text-muted-foreground">{t("interfaceText.creatingPrepHint")}</p>
        </div>
      );
    else if (record.status === PredictionStatus.failed)
      content = (
        <div role="alert" className="rounded-md border border-red-300 bg-red-50 p-4 text-sm text-red-700 dark:bg-red-950 dark:text-red-200">
          <p className="font-medium">{t("interfaceText.prepFailed")}</p>
          <p>{record.error_message || t("interfaceText.prepFailedHint")}</p>
        </div>
      );
    else if (questions.length === 0) content = <p className="py-6 text-center text-sm text-muted-foreground">{t("interfaceText.noPrepResults")}</p>;
    else
      content = (
        <div className="grid gap-4 lg:grid-cols-[16rem_1fr]">
          <nav aria-label={t("interfaceText.questionList")} className="lg:sticky lg:top-4 lg:self-start">
            <h3 className="mb-2 font-semibold">{t("interfaceText.questionList")}</h3>
            <ol className="flex flex-col gap-1 text-sm">
              {questions.map((q, index) => (
                <li key={index}>
                  <a
                    href={`#${anchorOf(index)}`}
                    aria-current={current === index ? "location" : undefined}
                    onClick={(e) => {
                      e.preventDefault();
                      jump(index);
                    }}
                    className={mergeClassNames("flex gap-2 rounded-md px-2 py-1 hover:bg-muted", current === index && "bg-muted font-medium")}
                  >
                    <span className="text-muted-foreground">{questionNumber(index)}</span>
                    <span className="line-clamp-2">{q.question}</span>
                  </a>
                </li>
              ))}
            </ol>
          </nav>
          <div className="flex flex-col gap-4">
            {questions.map((q, index) => (
              <article
                key={index}
                id={anchorOf(index)}
                ref={(el) => {
                  articles.current[index] = el;
                }}
                data-slot="prediction-question"
                className="flex scroll-mt-4 flex-col gap-3 rounded-xl border p-4"
              >
                <h3 className="flex gap-2 font-semibold">
                  <span className="text-muted-foreground">{questionNumber(index)}</span>
                  {q.question}
                </h3>
                <div className="rounded-md bg-muted/40 p-3 text-sm">
                  <p className="mb-1 font-medium">{t("interfaceText.talkingPoints")}</p>
                  <p className="whitespace-pre-line">{q.answerIdea || t("interfaceText.noTalkingPoints")}</p>
                </div>
                <div className="rounded-md bg-muted/40 p-3 text-sm">
                  <p className="mb-1 font-medium">{t("interfaceText.followUpQuestions")}</p>
                  {q.followUpQuestions.length === 0 ? (
                    <p>{t("interfaceText.noFollowUps")}</p>
                  ) : (
                    <ol className="list-decimal pl-5">
                      {q.followUpQuestions.map((f, i) => (
                        <li key={i}>{f}</li>
                      ))}
                    </ol>
                  )}
                </div>
              </article>
            ))}
          </div>
        </div>
      );
    body = (
      <>
        <div className="grid gap-4 lg:grid-cols-[1fr_16rem]">
          <section className="flex flex-col gap-2 rounded-xl border p-4" data-slot="prediction-header">
            <div className="flex flex-wrap items-center gap-2">
              <h2 className="text-lg font-semibold">{record.resume_name || t("interfaceText.prepGuide")}</h2>
              <PredictionStatusBadge status={record.status} />
            </div>
            <p className="text-sm text-muted-foreground">
              {t("interfaceText.createdAt", { date: record.created_at || "—" })}
              {record.finished_at && t("interfaceText.finishedAt", { date: record.finished_at })}
            </p>
            {record.job_desc && (
              <p className="rounded-md bg-muted/40 p-3 text-sm">
                {t("interfaceText.targetJobDescription")}
                {record.job_desc}
              </p>
            )}
          </section>
          <aside className="flex flex-col gap-2 rounded-xl border p-4 text-sm">
            <p className="font-medium">{status.label}</p>
            <p className="text-muted-foreground">{status.description}</p>
            <div className="grid grid-cols-2 gap-2 text-center">
              <div className="rounded-md border p-2" data-slot="prediction-question-count">
                <p className="text-lg font-semibold">{shownCount}</p>
                <p className="text-xs text-muted-foreground">{t("interfaceText.questionCountLabel")}</p>
              </div>
              <div className="rounded-md border p-2" data-slot="prediction-follow-up-count">
                <p className="text-lg font-semibold">{followUps}</p>
                <p className="text-xs text-muted-foreground">{t("interfaceText.followUpCountLabel")}</p>
              </div>
            </div>
          </aside>
        </div>
        {content}
      </>
    );
  }

  return (
    <PageContainer>
      <div className="flex items-center justify-between gap-2">
        <Button variant="ghost" onClick={() => void navigate("/prediction")}>
          <ArrowLeft />
          {t("interfaceText.backToPrep")}
        </Button>
        {(!record || record.status !== PredictionStatus.ready) && id !== null && (
          <Button variant="outline" size="sm" disabled={guide.isFetching} onClick={() => void guide.refetch()}>
            <RefreshCw className={guide.isFetching ? "animate-spin" : undefined} />
            {t("interfaceText.refreshStatus")}
          </Button>
        )}
      </div>
      {body}
    </PageContainer>
  );
}
