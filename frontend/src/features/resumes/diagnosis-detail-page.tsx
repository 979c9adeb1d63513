import { Loader2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { Button, EmptyState, PageContainer } from "@/components/ui";
import { keepFromMe } from "@/lib/from-me-navigation";
import { useResumeDiagnosisDetail } from "@/services/api-endpoint-hooks";
import { DiagnosisDetailView } from "./diagnosis-history";
import { formatResumeTime } from "./resume-rules";

/** One stored diagnosis as a page; an address without a valid `recordId` sends no request. */
export function DiagnosisDetailPage() {
  const { t } = useTranslation();
  const [search] = useSearchParams();
  const location = useLocation();
  const navigate = useRouterNavigate();
  const raw = Number(search.get("recordId"));
  const recordId = Number.isSafeInteger(raw) && raw > 0 ? raw : 0;
  const detail = useResumeDiagnosisDetail(recordId);

  if (recordId === 0) {
    const resumeId = search.get("resumeId");
    const back = `/resume/diagnosis-history?hideBottomTab=true${resumeId ? `&resumeId=${encodeURIComponent(resumeId)}` : ""}`;
    return (
      <PageContainer>
        <EmptyState
          title={t("resume.diagnosis.history.loadFailed")}
          description={t("resume.diagnosis.historyDetail.noResult")}
          action={<Button onClick={() => void navigate(keepFromMe(location.search, back))}>{t("resume.diagnosis.history.close")}</Button>}
        />
      </PageContainer>
    );
  }
  if (detail.isLoading)
    return (
      <PageContainer>
        <EmptyState icon={<Loader2 className="animate-spin" />} title={t("common.loading")} />
      </PageContainer>
    );
  if (detail.isError || !detail.data)
    return (
      <PageContainer>
        <EmptyState title={t("resume.diagnosis.history.loadFailed")} action={<Button onClick={() => void detail.refetch()}>{t("resume.list.retry")}</Button>} />
      </PageContainer>
    );
  return (
    <PageContainer>
      <section className="rounded-xl border p-4">
        <h2 className="font-semibold">{t("resume.diagnosis.historyDetail.title")}</h2>
        <p className="text-sm text-muted-foreground">{formatResumeTime(detail.data.created_at)}</p>
      </section>
      <section className="rounded-xl border p-4">
        <DiagnosisDetailView record={detail.data} />
      </section>
    </PageContainer>
  );
}
