/**
 * One mock interview's report: its position, start and duration, the
 * numbers of questions and answers, whether the report exists, and the
 * conversation with the assessment report, all as Markdown without raw HTML.
 */
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useParams } from "react-router";
import { PageContainer, mergeClassNames } from "@/components/ui";
import { MarkdownContent } from "@/components/markdown";
import { positionCategoryIcon } from "@/features/positions/position-icon";
import { dayjs } from "@/lib/dates";
import { formatDuration } from "@/lib/format-duration";
import { MockDetailType, useMockInterviewDetail } from "@/services/api-endpoint-hooks";
import { parseMockSessionId } from "@/services/mock-interview/mock-interview-service";
import { mockRecordDuration } from "./mock-interview-rules";

function Figure({ label, value, slot }: { label: string; value: string | number; slot: string }) {
  return (
    <div className="rounded-xl border bg-card p-4 text-center" data-slot={slot}>
      <p className="text-2xl font-semibold">{value}</p>
      <p className="text-xs text-muted-foreground">{label}</p>
    </div>
  );
}

export function MockRecordReport() {
  const { t } = useTranslation();
  const { slug } = useParams();
  const recordId = parseMockSessionId(slug);
  const detail = useMockInterviewDetail(recordId);
  const scroller = useRef<HTMLDivElement>(null);
  const details = detail.data?.details;
  useEffect(() => {
    const element = scroller.current;
    if (element) element.scrollTo?.({ top: element.scrollHeight });
  }, [details]);

  if (recordId !== null && detail.isLoading) {
    return <p className="p-8 text-center text-sm text-muted-foreground">{t("common.loading")}</p>;
  }
  const info = detail.data?.info;
  if (!detail.data || !info) {
    return (
      <div className="flex flex-col items-center gap-2 py-20 text-center" data-slot="mock-report-not-found">
        <span className="text-4xl" aria-hidden="true">
          😕
        </span>
        <p className="text-sm text-muted-foreground">{t("mockInterview.detail.notFound")}</p>
      </div>
    );
  }
  const entries = detail.data.details;
  const duration = formatDuration(mockRecordDuration(info.start_time, info.end_time, Math.floor(Date.now() / 1000))).trim();
  const questions = entries.filter((d) => d.type === MockDetailType.interviewer).length;
  const answers = entries.filter((d) => d.type === MockDetailType.candidate).length;
  const hasReport = entries.some((d) => d.type === MockDetailType.report);

  return (
    <PageContainer className="max-w-5xl" data-slot="mock-report">
      <header className="space-y-2">
        <h1 className="flex items-center gap-2 text-2xl font-semibold tracking-tight">
          {positionCategoryIcon(info.position)}
          {info.position}
        </h1>
        <p className="flex flex-wrap gap-4 text-sm text-muted-foreground">
          <span>
            {t("mockInterview.detail.startTime")}: {info.start_time ? dayjs.unix(info.start_time).format("YYYY-MM-DD HH:mm") : t("common.none")}
          </span>
          <span>
            {t("mockInterview.detail.duration")}: {duration}
          </span>
        </p>
      </header>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Figure slot="mock-report-questions" label={t("mockInterview.detail.questionCount")} value={questions} />
        <Figure slot="mock-report-answers" label={t("mockInterview.detail.answerCount")} value={answers} />
        <Figure slot="mock-report-duration" label={t("mockInterview.detail.totalDuration")} value={duration} />
        <Figure slot="mock-report-has-report" label={t("mockInterview.detail.report")} value={hasReport ? "✓" : "-"} />
      </div>
      <div ref={scroller} className="min-h-[600px] max-h-[800px] overflow-y-auto rounded-xl border bg-card p-4" data-slot="mock-report-conversation">
        {entries.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-20 text-center">
            <span className="text-4xl" aria-hidden="true">
              💬
            </span>
            <p className="text-sm text-muted-foreground">{t("mockInterview.detail.noMessages")}</p>
          </div>
        ) : (
          <ul className="space-y-4">
            {entries.map((entry) =>
              entry.type === MockDetailType.report ? (
                <li key={entry.id} className="rounded-xl border border-primary/30 bg-primary/5 p-4" data-slot="mock-report-block">
                  <p className="mb-2 font-semibold">
                    <span aria-hidden="true">📊 </span>
                    {t("mockInterview.detail.reportTitle")}
                  </p>
                  <MarkdownContent content={entry.content} />
                </li>
              ) : (
                <li key={entry.id} className={mergeClassNames("flex", entry.type === MockDetailType.interviewer ? "justify-start" : "justify-end")} data-slot="mock-report-entry" data-type={entry.type}>
                  <div className="max-w-[80%] space-y-1">
                    <p className="text-xs text-muted-foreground">
                      {entry.type === MockDetailType.interviewer ? t("mockInterview.detail.aiInterviewer") : t("mockInterview.detail.candidate")}
                      <span className="ml-2">{entry.create_time ? dayjs.unix(entry.create_time).format("HH:mm:ss") : ""}</span>
                    </p>
                    <div className={mergeClassNames("rounded-2xl px-3 py-2", entry.type === MockDetailType.interviewer ? "bg-muted" : "bg-primary text-primary-foreground")}>
                      <MarkdownContent content={entry.content} className="text-sm" />
                    </div>
                  </div>
                </li>
              ),
            )}
          </ul>
        )}
      </div>
    </PageContainer>
  );
}
