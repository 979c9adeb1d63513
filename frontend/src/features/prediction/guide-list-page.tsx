import { ChevronRight, Lightbulb, RefreshCw } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { Badge, Button, PageContainer, PageHeader, Skeleton } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { SignInPromptCard } from "@/features/auth/sign-in-dialog";
import { usePredictionRecords, useResumeList, type PredictionRecord } from "@/services/api-endpoint-hooks";
import { PredictionStatusBadge, usePredictionStatus } from "./prediction-status-badge";
import { GuideCreateForm } from "./guide-create-form";
import { isPredictionActive, predictionPageSize } from "@/services/api-endpoint-hooks/prediction";
import { pageCount } from "./prediction-rules";


function GuideRow({ guide, onOpen }: { guide: PredictionRecord; onOpen(): void }) {
  const { t } = useTranslation();
  const status = usePredictionStatus(guide.status);
  return (
    <li>
      <button type="button" data-slot="prediction-row" onClick={onOpen} className="flex w-full items-center gap-3 rounded-lg border p-3 text-left hover:border-primary/50">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="font-medium">{guide.resume_name || t("interfaceText.untitledResume")}</span>
            <PredictionStatusBadge status={guide.status} />
            {isPredictionActive(guide.status) && <Badge variant="outline">{t("interfaceText.autoUpdating")}</Badge>}
          </div>
          <p className="truncate text-sm text-muted-foreground">{guide.job_desc || t("interfaceText.noJobDescription")}</p>
          <p className="text-xs text-muted-foreground">
            {t("interfaceText.createdAt", { date: guide.created_at || "—" })} · {status.description}
            {guide.question_count !== 0 && ` · ${t("interfaceText.questionCount", { count: guide.question_count })}`}
          </p>
        </div>
        <span className="flex shrink-0 items-center text-sm text-primary">
          {t("interfaceText.viewGuide")}
          <ChevronRight className="size-4" />
        </span>
      </button>
    </li>
  );
}

/** The preparation guides: create one from a resume and an optional job description, and follow every guide's status. */
export function GuideListPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const navigate = useRouterNavigate();
  const resumes = useResumeList(isAuthenticated);
  const [page, setPage] = useState(1);
  const guides = usePredictionRecords(page, isAuthenticated);
  const list = resumes.data ?? [];

  if (!isAuthenticated && !isLoading)
    return (
      <PageContainer>
        <PageHeader icon={<Lightbulb />} title={t("nav.prediction")} description={t("interfaceText.prepDescription")} />
        <SignInPromptCard title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      </PageContainer>
    );

  const total = guides.data?.total ?? 0;
  const pages = pageCount(total, predictionPageSize);
  let rows;
  if (guides.isLoading)
    rows = (
      <div className="flex flex-col gap-2">
        {[0, 1, 2].map((i) => (
          <Skeleton key={i} className="h-16" />
        ))}
      </div>
    );
  else if (guides.isError && !guides.data) rows = <p className="rounded-md border border-red-300 bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950 dark:text-red-200">{t("interfaceText.prepListFailed")}</p>;
  else if ((guides.data?.list.length ?? 0) === 0)
    rows = (
      <div className="py-6 text-center">
        <p className="font-medium">{t("interfaceText.noPrepGuides")}</p>
        <p className="text-sm text-muted-foreground">{t("interfaceText.noPrepGuidesHint")}</p>
      </div>
    );
  else
    rows = (
      <ul className="flex flex-col gap-2" aria-label={t("interfaceText.prepGuides")}>
        {guides.data!.list.map((guide) => (
          <GuideRow key={guide.id} guide={guide} onOpen={() => void navigate(`/prediction/${guide.id}`)} />
        ))}
      </ul>
    );

  return (
    <PageContainer>
      <div className="grid gap-4 lg:grid-cols-[1fr_18rem]">
        <section className="flex flex-col gap-4 rounded-xl border p-4" data-slot="prediction-create">
          <div>
            <h2 className="text-lg font-semibold">{t("interfaceText.interviewPrep")}</h2>
            <p className="text-sm text-muted-foreground">{t("interfaceText.prepDescription")}</p>
          </div>
          <GuideCreateForm
            resumes={list}
            resumesLoading={resumes.isLoading}
            onCreated={(id) => {
              if (id !== null) void navigate(`/prediction/${id}`);
            }}
            onCreateResume={() => void navigate("/resume")}
          />
        </section>
        <aside className="flex flex-col gap-3 rounded-xl border p-4 text-sm">
          <h3 className="font-semibold">{t("interfaceText.prepFocus")}</h3>
          <p>
            {t("interfaceText.yourExperience")} · {t("interfaceText.tailoredPractice")}
          </p>
          <Badge variant="secondary">{t("interfaceText.prepTag")}</Badge>
          <p className="text-muted-foreground">{t("interfaceText.prepContextDescription")}</p>
          <div className="grid grid-cols-3 gap-2 text-center">
            {[
              [t("interfaceText.experience"), t("interfaceText.projectDeepDive")],
              [t("interfaceText.role"), t("interfaceText.jobDescription")],
              [t("interfaceText.structure"), t("interfaceText.questionPractice")],
            ].map(([value, label]) => (
              <div key={value} className="rounded-md border p-2">
                <p className="font-medium">{value}</p>
                <p className="text-xs text-muted-foreground">{label}</p>
              </div>
            ))}
          </div>
          <p className="text-xs text-muted-foreground">{t("interfaceText.prepResumeHint")}</p>
          <p className="text-xs text-muted-foreground">{t("interfaceText.prepRoleHint")}</p>
        </aside>
      </div>
      <section className="flex flex-col gap-3 rounded-xl border p-4" data-slot="prediction-list">
        {!guides.isLoading && !(guides.isError && !guides.data) && (
          <div className="flex flex-wrap items-center justify-between gap-2">
            <div>
              <h2 className="font-semibold">{t("interfaceText.prepGuides")}</h2>
              <p className="text-sm text-muted-foreground">{t("interfaceText.prepRecordCount", { count: total })}</p>
            </div>
            <Button variant="outline" size="sm" disabled={guides.isFetching} onClick={() => void guides.refetch()}>
              <RefreshCw className={guides.isFetching ? "animate-spin" : undefined} />
              {t("interfaceText.refresh")}
            </Button>
          </div>
        )}
        {rows}
        {pages > 1 && (
          <div className="flex items-center justify-center gap-3 text-sm">
            <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>
              {t("interfaceText.previous")}
            </Button>
            <span>{t("interfaceText.pageCount", { current: page, total: pages })}</span>
            <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => setPage((p) => p + 1)}>
              {t("interfaceText.next")}
            </Button>
          </div>
        )}
      </section>
    </PageContainer>
  );
}
