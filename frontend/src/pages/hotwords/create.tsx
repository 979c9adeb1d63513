import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { PageContainer, PageHeader } from "@/components/ui";
import { HotwordLibraryForm } from "@/features/hotwords/hotword-library-form";

/** The creation form of a hot-word library on narrow screens; the new library replaces this page in the history. */
export default function HotwordsCreatePage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const navigate = useRouterNavigate();
  return (
    <PageContainer>
      <PageHeader title={t("hotwords.dialog.createTitle")} />
      {!isAuthenticated && !isLoading ? (
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      ) : (
        <HotwordLibraryForm onSaved={(id) => void navigate(`/hotwords/${id}?hideBottomTab=true`, { replace: true })} />
      )}
    </PageContainer>
  );
}
