/**
 * The figures of the session page's header (inline elements: they sit in
 * the header's description line), from the details given (the page gives
 * its cards as details, so the figures follow a running session): questions
 * and answered ones, language, start time, interviewer questions, average
 * response and continuous dialogs.
 */
import { memo } from "react";
import { useTranslation } from "react-i18next";
import { dayjs } from "@/lib/dates";
import { formatDuration } from "@/lib/format-duration";
import { localizedLanguageName } from "@/features/session/recognition-languages";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import { computeSessionStats } from "./session-stats";

export interface SessionFiguresProps {
  details: readonly StoredDetail[] | undefined;
  languageName: string | undefined;
  /** Unix seconds; 0 before the record starts. */
  startTime: number | undefined;
}

/** The same figures for interviews and written tests; the language only when the record names one. */
export const SessionFigures = memo(function SessionFigures({ details, languageName, startTime }: SessionFiguresProps) {
  const { t, i18n } = useTranslation();
  const stats = computeSessionStats(details);
  const figures: [slot: string, label: string, value: string][] = [
    ["questions", t("interview.stats.questions"), `${stats.validAnswers}/${stats.totalQuestions}`],
    ...(languageName ? [["language", t("interview.stats.language"), localizedLanguageName(languageName, i18n.language)] as [string, string, string]] : []),
    ["start-time", t("interview.stats.startTime"), startTime ? dayjs.unix(startTime).format("MM-DD HH:mm") : "-"],
    ["interviewer-questions", t("interview.stats.interviewerQuestions"), String(stats.interviewerQuestions)],
    ["avg-response", t("interview.stats.avgResponse"), stats.avgResponseTime > 0 ? formatDuration(stats.avgResponseTime, t).trim() : "-"],
    ["continuous-dialogs", t("interview.stats.continuousDialogs"), `${stats.continuousDialogs} ${t("interview.times")}`],
  ];
  return (
    <span data-slot="session-figures" className="flex flex-wrap gap-x-5 gap-y-1 text-xs text-muted-foreground">
      {figures.map(([slot, label, value]) => (
        <span key={slot} data-figure={slot} className="flex gap-1">
          <span>{label}</span>
          <span className="font-medium text-foreground">{value}</span>
        </span>
      ))}
    </span>
  );
});
