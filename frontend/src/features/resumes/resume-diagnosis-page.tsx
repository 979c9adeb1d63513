import { FileText, Loader2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useQueryClient } from "@tanstack/react-query";
import { useLocation, useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { toast } from "sonner";
import { Button, EmptyState, Label, PageContainer, Textarea } from "@/components/ui";
import { useMediaQuery } from "@/components/ui/use-media-query";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { keepFromMe } from "@/lib/from-me-navigation";
import { invalidateResumeHistories, useResumeList } from "@/services/api-endpoint-hooks";
import { buildDiagnosisBody } from "./diagnosis-stream";
import { DiagnosisOutput } from "./diagnosis-output";
import { hasExperience } from "./resume-rules";
import { useResumeDiagnosis } from "./use-resume-diagnosis";

/** The diagnosis as a page (narrow browser windows); leaving the page ends the stream. */
export function ResumeDiagnosisPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  const [search] = useSearchParams();
  const location = useLocation();
  const navigate = useRouterNavigate();
  const client = useQueryClient();
  const narrow = !useMediaQuery("(min-width: 768px)");
  const list = useResumeList(isAuthenticated);
  const run = useResumeDiagnosis();
  const [jobDescription, setJobDescription] = useState("");
  const [started, setStarted] = useState(false);
  const resumeId = Number(search.get("resumeId"));
  const resume = list.data?.find((r) => r.id === resumeId);

  const start = async () => {
    if (!isAuthenticated) return requestLogin();
    if (!resume || !resume.name) return void toast.error(t("resume.diagnosis.errors.nameRequired"));
    if (!hasExperience(resume)) return void toast.error(t("resume.diagnosis.errors.projectRequired"));
    run.reset();
    setStarted(true);
    try {
      if ((await run.diagnose(buildDiagnosisBody(resume, jobDescription))) === "completed") {
        toast.success(t("resume.diagnosis.errors.diagnosisComplete"));
        await invalidateResumeHistories(client);
      }
    } catch {
      toast.error(t("resume.diagnosis.errors.diagnosisFailed"));
    }
  };

  if (!isAuthenticated && !isLoading)
    return (
      <PageContainer>
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      </PageContainer>
    );
  if (isLoading || list.isLoading)
    return (
      <PageContainer>
        <EmptyState icon={<Loader2 className="animate-spin" />} title={t("common.loading")} description={t("resume.diagnosis.setupDescription")} />
      </PageContainer>
    );
  if (list.isError || !resume)
    return (
      <PageContainer>
        <EmptyState
          icon={<FileText />}
          title={t("resume.diagnosis.history.loadFailed")}
          description={t("resume.prediction.errors.notFound")}
          action={<Button onClick={() => void navigate(keepFromMe(location.search, "/resume"))}>{t("resume.diagnosisHistory.backToList")}</Button>}
        />
      </PageContainer>
    );

  const startButton = (
    <Button className="w-full md:w-auto" disabled={run.isLoading} onClick={() => void start()}>
      {run.isLoading && <Loader2 className="animate-spin" />}
      {run.isLoading ? t("resume.diagnosis.diagnosing") : t("resume.diagnosis.startDiagnosis")}
    </Button>
  );
  return (
    <PageContainer className="pb-24">
      <section className="flex flex-col gap-3 rounded-xl border p-4">
        <h2 className="font-semibold">{t("resume.diagnosis.setupTitle")}</h2>
        <p className="font-medium">{resume.name}</p>
        <Label htmlFor="diagnose-job-desc">{t("resume.diagnosis.jobDescriptionLabel")}</Label>
        <Textarea id="diagnose-job-desc" rows={7} value={jobDescription} disabled={run.isLoading} placeholder={t("resume.diagnosis.jobDescriptionPlaceholder")} onChange={(e) => setJobDescription(e.target.value)} />
        <p className="text-xs text-muted-foreground">{t("resume.diagnosis.jobDescriptionHelper")}</p>
        {!narrow && startButton}
      </section>
      <DiagnosisOutput run={run} started={started} />
      {narrow && <div className="fixed inset-x-0 bottom-0 z-10 border-t bg-background/95 p-3">{startButton}</div>}
    </PageContainer>
  );
}
