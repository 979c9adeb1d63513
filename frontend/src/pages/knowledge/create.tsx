import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { PageContainer, PageHeader } from "@/components/ui";
import { KnowledgeGroupForm } from "@/features/knowledge/knowledge-group-form";

/** The creation form of a knowledge group on narrow screens; the new group replaces this page in the history. */
export default function KnowledgeCreatePage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const navigate = useRouterNavigate();
  return (
    <PageContainer>
      <PageHeader title={t("knowledge.createGroup")} />
      {!isAuthenticated && !isLoading ? (
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      ) : (
        <KnowledgeGroupForm onCreated={(id) => void navigate(`/knowledge/${id}?hideBottomTab=true`, { replace: true })} />
      )}
    </PageContainer>
  );
}
