/**
 * Stored diagnoses: the record buttons (shared by the history dialog and the
 * history page), the history dialog with its pages, and the dialog of one
 * stored diagnosis.
 */
import { Loader2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui";
import { MarkdownContent } from "@/components/markdown";
import { pageCount } from "@/features/prediction/prediction-rules";
import { diagnosisHistoryPageSize, useResumeDiagnosisHistory, type ResumeDiagnosis } from "@/services/api-endpoint-hooks";
import type { Resume } from "@/services/api-endpoint-hooks/resume-record";
import { formatResumeTime } from "./resume-rules";

export function DiagnosisRecordButtons({ records, onOpen }: { records: ResumeDiagnosis[]; onOpen(record: ResumeDiagnosis): void }) {
  const { t } = useTranslation();
  return (
    <ul className="flex flex-col gap-2" data-slot="diagnosis-records">
      {records.map((record, index) => (
        <li key={record.id ?? `n${index}`}>
          <button type="button" data-slot="diagnosis-record" onClick={() => onOpen(record)} className="flex w-full flex-col gap-1 rounded-lg border p-3 text-left hover:border-primary/50">
            <span className="text-sm font-medium">{formatResumeTime(record.created_at)}</span>
            {record.job_desc && (
              <span className="line-clamp-2 text-xs text-muted-foreground">
                {t("resume.diagnosis.history.targetPosition")}: {record.job_desc}
              </span>
            )}
            <span className="line-clamp-2 text-sm text-muted-foreground">{record.result || t("resume.diagnosis.historyDetail.noResult")}</span>
            <span className="text-xs text-primary">{t("resume.diagnosis.history.viewDetail")}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function DiagnosisDetailView({ record }: { record: ResumeDiagnosis }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-3">
      {record.job_desc && (
        <div className="rounded-md border bg-muted/40 p-3 text-sm">
          <p className="font-medium">{t("resume.diagnosis.historyDetail.targetPositionLabel")}</p>
          <p className="whitespace-pre-wrap">{record.job_desc}</p>
        </div>
      )}
      <div data-slot="diagnosis-detail-result">
        {record.result ? <MarkdownContent content={record.result} rules="plain" fitWidth /> : <p className="text-sm text-muted-foreground">{t("resume.diagnosis.historyDetail.noResult")}</p>}
      </div>
    </div>
  );
}

export function ResumeDiagnosisHistoryDialog({ resume, onClose }: { resume: Resume | null; onClose(): void }) {
  const { t } = useTranslation();
  const [page, setPage] = useState(1);
  const [shown, setShown] = useState<ResumeDiagnosis | null>(null);
  const history = useResumeDiagnosisHistory(resume?.id ?? null, page, resume !== null);
  const pages = pageCount(history.data?.total ?? 0, diagnosisHistoryPageSize);
  const close = () => {
    setPage(1);
    setShown(null);
    onClose();
  };

  let body;
  if (history.isLoading || (history.isFetching && history.isPlaceholderData))
    body = (
      <p role="status" className="flex items-center justify-center gap-2 py-8 text-sm text-muted-foreground">
        <Loader2 className="size-4 animate-spin" />
        {t("resume.diagnosis.history.loading")}
      </p>
    );
  else if (history.isError) body = <p className="py-8 text-center text-sm text-red-600">{t("resume.diagnosis.history.loadFailed")}</p>;
  else if (!history.data || history.data.list.length === 0)
    body = (
      <div className="py-8 text-center">
        <p className="font-medium">{t("resume.diagnosis.history.noRecords")}</p>
        <p className="text-sm text-muted-foreground">{t("resume.diagnosis.history.noRecordsDescription")}</p>
      </div>
    );
  else body = <DiagnosisRecordButtons records={history.data.list} onOpen={setShown} />;

  return (
    <>
      <Dialog open={resume !== null && shown === null} onOpenChange={(open) => !open && close()}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl">
          <DialogHeader>
            <DialogTitle>{t("resume.diagnosis.history.dialogTitle")}</DialogTitle>
            <DialogDescription>{resume?.name}</DialogDescription>
          </DialogHeader>
          {body}
          <DialogFooter className="items-center sm:justify-between">
            <div className="flex items-center gap-2 text-sm">
              <Button variant="outline" size="sm" disabled={page <= 1 || history.isFetching} onClick={() => setPage((p) => p - 1)}>
                {t("resume.diagnosisHistory.previousPage")}
              </Button>
              <span>{t("resume.diagnosisHistory.pageInfo", { current: page, total: pages })}</span>
              <Button variant="outline" size="sm" disabled={page >= pages || history.isFetching} onClick={() => setPage((p) => p + 1)}>
                {t("resume.diagnosisHistory.nextPage")}
              </Button>
            </div>
            <Button variant="outline" onClick={close}>
              {t("resume.diagnosis.history.close")}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <Dialog open={shown !== null} onOpenChange={(open) => !open && setShown(null)}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-3xl">
          <DialogHeader>
            <DialogTitle>{t("resume.diagnosis.historyDetail.title")}</DialogTitle>
            <DialogDescription>{formatResumeTime(shown?.created_at)}</DialogDescription>
          </DialogHeader>
          {shown && <DiagnosisDetailView record={shown} />}
          <DialogFooter>
            <Button variant="outline" onClick={() => setShown(null)}>
              {t("resume.diagnosis.historyDetail.close")}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
