import { FileText, FileUp, MoreHorizontal, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { Button, PageContainer, PageHeader, Popover, PopoverContent, PopoverTrigger, Skeleton } from "@/components/ui";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { useMediaQuery } from "@/components/ui/use-media-query";
import { isMobileWebViewport } from "@/router/mobile-shell-rules";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { keepFromMe } from "@/lib/from-me-navigation";
import { useResumeDelete, useResumeList } from "@/services/api-endpoint-hooks";
import { ResumeDiagnosisHistoryDialog } from "./diagnosis-history";
import { ResumeDiagnosisDialog } from "./resume-diagnosis-dialog";
import { ResumeCard } from "./resume-card";
import { ResumeImportDialog } from "./resume-import-dialog";
import type { Resume } from "@/services/api-endpoint-hooks/resume-record";
import { experienceCount, hasExperience } from "./resume-rules";

/** The resumes: statistics, one card per resume, import, manual creation, diagnosis and its history. */
export function ResumeListPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const wide = useMediaQuery("(min-width: 768px)");
  const list = useResumeList(isAuthenticated);
  const remove = useResumeDelete();
  const [importing, setImporting] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [deleting, setDeleting] = useState<Resume | null>(null);
  const [diagnosing, setDiagnosing] = useState<Resume | null>(null);
  const [history, setHistory] = useState<Resume | null>(null);

  useEffect(() => {
    window.scrollTo(0, 0);
  }, []);

  const signedIn = (action: () => void) => (isAuthenticated ? action() : requestLogin());
  const go = (path: string) => void navigate(keepFromMe(location.search, path));
  const create = () => signedIn(() => go("/resume/0"));
  const startImport = () => signedIn(() => setImporting(true));
  const diagnose = (resume: Resume) =>
    signedIn(() => {
      if (!resume.name) return void toast.error(t("resume.diagnosis.errors.nameRequired"));
      if (!hasExperience(resume)) return void toast.error(t("resume.diagnosis.errors.projectRequired"));
      if (isMobileWebViewport()) go(`/resume/diagnose?resumeId=${resume.id}&hideBottomTab=true`);
      else setDiagnosing(resume);
    });
  const openHistory = (resume: Resume) =>
    signedIn(() => {
      if (isMobileWebViewport()) go(`/resume/diagnosis-history?resumeId=${resume.id}&hideBottomTab=true`);
      else setHistory(resume);
    });
  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await remove.mutateAsync({ resume_id: deleting.id });
    } catch {
      // The shared cache shows the service's message; the card stays.
    }
    setDeleting(null);
  };

  const resumes = list.data ?? [];
  const headerActions = wide ? (
    <div className="flex gap-2">
      <Button variant="outline" onClick={startImport}>
        <FileUp />
        {t("resume.import.button")}
      </Button>
      <Button onClick={create}>
        <Plus />
        {t("resume.manualCreate")}
      </Button>
    </div>
  ) : (
    <Popover open={menuOpen} onOpenChange={setMenuOpen}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm">
          <MoreHorizontal />
          {t("resume.moreActions")}
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex w-48 flex-col gap-1 p-1">
        <Button variant="ghost" className="justify-start" onClick={() => (setMenuOpen(false), startImport())}>
          <FileUp />
          {t("resume.import.button")}
        </Button>
        <Button variant="ghost" className="justify-start" onClick={() => (setMenuOpen(false), create())}>
          <Plus />
          {t("resume.manualCreate")}
        </Button>
      </PopoverContent>
    </Popover>
  );

  let body;
  if (!isAuthenticated && !isLoading) body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  else if (isLoading || (list.isLoading && !list.data))
    body = (
      <div className="flex flex-col gap-3" data-slot="resume-placeholders">
        <div className="grid grid-cols-3 gap-3">
          {[0, 1, 2].map((i) => (
            <Skeleton key={i} className="h-16" />
          ))}
        </div>
        <Skeleton className="h-48" />
        <Skeleton className="h-48" />
      </div>
    );
  else if (list.isError && !list.data)
    body = (
      <div role="alert" className="flex flex-col items-center gap-3 rounded-xl border border-red-300 p-6 text-center">
        <p>{t("resume.list.loadFailed")}</p>
        <Button onClick={() => void list.refetch()}>{t("resume.list.retry")}</Button>
      </div>
    );
  else if (resumes.length === 0)
    body = (
      <div className="flex flex-col items-center gap-4 rounded-xl border p-6 text-center" data-slot="resume-empty">
        <FileText className="size-10 text-muted-foreground" />
        <h3 className="text-lg font-semibold">{t("resume.empty.title")}</h3>
        <p className="max-w-md text-sm text-muted-foreground">{t("resume.empty.description")}</p>
        <h4 className="font-medium">{t("resume.empty.benefitsTitle")}</h4>
        <div className="grid w-full gap-3 sm:grid-cols-3">
          {[
            [t("resume.empty.benefits.accurate.title"), t("resume.empty.benefits.accurate.description")],
            [t("resume.empty.benefits.highlight.title"), t("resume.empty.benefits.highlight.description")],
            [t("resume.empty.benefits.challenges.title"), t("resume.empty.benefits.challenges.description")],
          ].map(([title, description]) => (
            <div key={title} className="rounded-lg border p-3 text-left">
              <p className="font-medium">{title}</p>
              <p className="text-sm text-muted-foreground">{description}</p>
            </div>
          ))}
        </div>
        <div className="flex flex-wrap justify-center gap-2">
          <Button onClick={startImport}>
            <FileUp />
            {t("resume.empty.importButton")}
          </Button>
          <Button variant="outline" onClick={create}>
            <Plus />
            {t("resume.empty.createButton")}
          </Button>
        </div>
      </div>
    );
  else
    body = (
      <>
        <div className="grid grid-cols-3 gap-3" data-slot="resume-statistics">
          {[
            [t("resume.list.total"), resumes.length],
            [t("resume.list.diagnosable"), resumes.filter((r) => experienceCount(r) > 0).length],
            [t("resume.list.rich"), resumes.filter((r) => experienceCount(r) > 3).length],
          ].map(([label, count]) => (
            <div key={label} className="rounded-xl border p-3">
              <p className="text-xs text-muted-foreground">{label}</p>
              <p className="text-xl font-semibold">{t("resume.list.totalValue", { count: count as number })}</p>
            </div>
          ))}
        </div>
        <ul className="grid gap-3 lg:grid-cols-2" aria-label={t("resume.title")}>
          {resumes.map((resume) => (
            <ResumeCard
              key={resume.id}
              resume={resume}
              wide={wide}
              actions={{
                edit: () => go(`/resume/${resume.id}`),
                diagnose: () => diagnose(resume),
                history: () => openHistory(resume),
                remove: () => signedIn(() => setDeleting(resume)),
              }}
            />
          ))}
          <li>
            <button type="button" onClick={create} className="flex h-full min-h-32 w-full flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed p-4 text-muted-foreground hover:border-primary/50">
              <Plus />
              {t("resume.addNew")}
            </button>
          </li>
        </ul>
        {resumes.length === 1 && (
          <div className="rounded-xl border bg-muted/40 p-4 text-sm">
            <p className="font-medium">{t("resume.tip.title")}</p>
            <p className="text-muted-foreground">{t("resume.tip.content")}</p>
          </div>
        )}
      </>
    );

  return (
    <PageContainer>
      <PageHeader icon={<FileText />} title={t("resume.title")} description={t("resume.description")} action={headerActions} />
      {body}
      <ResumeImportDialog open={importing} onOpenChange={setImporting} />
      <ResumeDiagnosisDialog resume={diagnosing} onClose={() => setDiagnosing(null)} />
      <ResumeDiagnosisHistoryDialog resume={history} onClose={() => setHistory(null)} />
      <ConfirmDeleteDialog
        open={deleting !== null}
        onCancel={() => setDeleting(null)}
        title={t("resume.deleteTitle")}
        description={t("resume.deleteDescription")}
        confirmLabel={t("resume.delete")}
        pending={remove.isPending}
        onConfirm={confirmDelete}
      />
    </PageContainer>
  );
}
