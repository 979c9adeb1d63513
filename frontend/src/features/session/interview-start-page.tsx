import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { useAuth } from "@/features/auth/auth-context";
import { PageContainer, PageHeader } from "@/components/ui";
import { parseSessionSlug } from "./session-route";
import { sessionHref } from "./session-route";
import { StartInterviewForm } from "./start-interview-form";

/** The page form of the interview start (narrow web screens). */
export function InterviewStartPage() {
  const { t } = useTranslation();
  const { isAuthenticated, requestLogin } = useAuth();
  const navigate = useRouterNavigate();
  const [search] = useSearchParams();
  const resumeId = parseSessionSlug(search.get("resumeId")) ?? undefined;
  return (
    <PageContainer data-slot="interview-start-page">
      <PageHeader title={t("interview.startModal.title")} description={t("interview.startModal.description")} />
      <StartInterviewForm
        variant="page"
        listsEnabled={isAuthenticated}
        initialResumeId={resumeId}
        confirmLabel={t("buttons.startInterview")}
        beforeSubmit={() => {
          if (isAuthenticated) return true;
          requestLogin();
          return false;
        }}
        onNavigate={(path) => void navigate(path)}
        onCreated={(recordId) => void navigate(sessionHref(recordId))}
      />
    </PageContainer>
  );
}
