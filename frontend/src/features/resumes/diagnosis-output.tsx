/** The output card of a diagnosis run: its title, the streamed review as Markdown, and the failure box. */
import { Loader2, Sparkles } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge } from "@/components/ui";
import { MarkdownContent } from "@/components/markdown";
import type { ResumeDiagnosisState } from "./use-resume-diagnosis";

export function DiagnosisOutput({ run, started }: { run: ResumeDiagnosisState; started: boolean }) {
  const { t } = useTranslation();
  let body;
  if (!started && !run.isLoading && !run.result && !run.error) {
    body = (
      <div className="flex flex-col items-center gap-2 py-10 text-center text-muted-foreground">
        <Sparkles className="size-8" />
        <p className="font-medium text-foreground">{t("resume.diagnosis.outputEmptyTitle")}</p>
        <p className="text-sm">{t("resume.diagnosis.outputEmptyDescription")}</p>
      </div>
    );
  } else if (run.isLoading && !run.result) {
    body = (
      <div className="flex flex-col items-center gap-2 py-10 text-center text-muted-foreground">
        <Loader2 className="size-8 animate-spin" />
        <p className="font-medium text-foreground">{t("resume.diagnosis.outputRunningTitle")}</p>
        <p className="text-sm">{t("resume.diagnosis.analyzing")}</p>
      </div>
    );
  }
  return (
    <section className="flex min-w-0 flex-1 flex-col gap-3 rounded-xl border p-4" data-slot="diagnosis-output" aria-busy={run.isLoading}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h3 className="font-semibold">{run.result ? t("resume.diagnosis.resultTitle") : t("resume.diagnosis.outputTitle")}</h3>
          <p className="text-xs text-muted-foreground">{t("resume.diagnosis.outputDescription")}</p>
        </div>
        {run.isLoading && <Badge variant="secondary">{t("resume.diagnosis.diagnosing")}</Badge>}
      </div>
      {body}
      {run.result && (
        <div data-slot="diagnosis-result">
          <MarkdownContent content={run.result} streaming={run.isLoading} rules="plain" fitWidth />
        </div>
      )}
      {run.error && (
        <p role="alert" data-slot="diagnosis-error" className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950 dark:text-red-200">
          {t("resume.diagnosis.diagnosisFailed")}
          {run.error}
        </p>
      )}
    </section>
  );
}
