import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { PageContainer, PageHeader } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";

/**
 * The creation form of a collection as a page of its own (narrow screens):
 * a guest sees the sign-in prompt; the new collection replaces this page in
 * the history.
 */
export function CollectionCreatePage(props: { basePath: string; title: string; form(onCreated: (id: number) => void): ReactNode }) {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const navigate = useRouterNavigate();
  return (
    <PageContainer>
      <PageHeader title={props.title} />
      {!isAuthenticated && !isLoading ? (
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      ) : (
        props.form((id) => void navigate(`${props.basePath}/${id}?hideBottomTab=true`, { replace: true }))
      )}
    </PageContainer>
  );
}
