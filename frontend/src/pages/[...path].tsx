import { SearchX } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useLocation } from "react-router";
import { Button, EmptyState, Link, PageContainer } from "@/components/ui";

/** Any address that matches no page: says so, with the way home. */
export default function NotFoundPage() {
  const { t } = useTranslation();
  const location = useLocation();
  return (
    <PageContainer data-slot="not-found-page">
      <EmptyState
        icon={<SearchX />}
        title={t("notFound.title")}
        description={t("notFound.description", { path: location.pathname })}
        action={
          <Button asChild>
            <Link to="/home" replace>
              {t("notFound.backHome")}
            </Link>
          </Button>
        }
      />
    </PageContainer>
  );
}
