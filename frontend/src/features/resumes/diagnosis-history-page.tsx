import { History, Loader2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { Badge, Button, EmptyState, PageContainer } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { pageCount } from "@/features/prediction/prediction-rules";
import { keepFromMe } from "@/lib/from-me-navigation";
import { diagnosisHistoryPageSize, useResumeDiagnosisHistory } from "@/services/api-endpoint-hooks";
import { DiagnosisRecordButtons } from "./diagnosis-history";

/** Stored diagnoses of one resume (a positive `resumeId`) or of every resume, as a page. */
export function DiagnosisHistoryPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const [search] = useSearchParams();
  const location = useLocation();
  const navigate = useRouterNavigate();
  const raw = Number(search.get("resumeId"));
  const resumeId = Number.isSafeInteger(raw) && raw > 0 ? raw : null;
  const [page, setPage] = useState(1);
  const history = useResumeDiagnosisHistory(resumeId, page, isAuthenticated);
  const total = history.data?.total ?? 0;
  const pages = pageCount(total, diagnosisHistoryPageSize);

  if (!isAuthenticated && !isLoading)
    return (
      <PageContainer>
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      </PageContainer>
    );

  let body;
  if (isLoading || history.isLoading)
    body = <EmptyState icon={<Loader2 className="animate-spin" />} title={t("resume.diagnosis.history.loading")} description={t("resume.diagnosis.history.description", { totalRecords: 0 })} />;
  else if (history.isError)
    body = <EmptyState title={t("resume.diagnosis.history.loadFailed")} action={<Button onClick={() => void history.refetch()}>{t("recordList.retry")}</Button>} />;
  else if (!history.data || history.data.list.length === 0)
    body = (
      <EmptyState
        icon={<History />}
        title={t("resume.diagnosis.history.noRecords")}
        description={t("resume.diagnosis.history.noRecordsDescription")}
        action={<Button onClick={() => void navigate(keepFromMe(location.search, "/resume"))}>{t("resume.diagnosisHistory.backToList")}</Button>}
      />
    );
  else
    body = (
      <DiagnosisRecordButtons
        records={history.data.list}
        onOpen={(record) => {
          if (record.id === undefined) return;
          const query = `recordId=${record.id}&hideBottomTab=true${resumeId !== null ? `&resumeId=${resumeId}` : ""}`;
          void navigate(keepFromMe(location.search, `/resume/diagnosis-detail?${query}`));
        }}
      />
    );

  return (
    <PageContainer className="pb-20">
      <section className="flex items-start justify-between gap-3 rounded-xl border p-4">
        <div>
          <h2 className="font-semibold">{t("resume.diagnosis.history.dialogTitle")}</h2>
          <p className="text-sm text-muted-foreground">{t("resume.diagnosisHistory.description", { count: total })}</p>
        </div>
        <Badge variant="secondary">{total}</Badge>
      </section>
      {body}
      {pages > 1 && (
        <div className="fixed inset-x-0 bottom-0 z-10 flex items-center justify-center gap-3 border-t bg-background/95 p-3 md:static md:border-0">
          <Button variant="outline" size="sm" disabled={page <= 1 || history.isFetching} onClick={() => setPage((p) => p - 1)}>
            {t("resume.diagnosisHistory.previousPage")}
          </Button>
          <span className="text-sm">
            {page}/{pages}
          </span>
          <Button variant="outline" size="sm" disabled={page >= pages || history.isFetching} onClick={() => setPage((p) => p + 1)}>
            {t("resume.diagnosisHistory.nextPage")}
          </Button>
        </div>
      )}
    </PageContainer>
  );
}
