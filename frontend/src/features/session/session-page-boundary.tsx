/**
 * The session page's own render-failure screen: the error's message, a
 * reload of the window and the way back to the session list. The rest of
 * the shell stays usable.
 */
import { AlertTriangle } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { Button, EmptyState, PageContainer } from "@/components/ui";
import { pageNavigation } from "@/lib/page-navigation";

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

function SessionPageFailure({ error }: { error: unknown }) {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  return (
    <PageContainer data-slot="session-page-failure">
      <EmptyState
        icon={<AlertTriangle className="size-6 text-destructive" aria-hidden />}
        title={t("interview.detail.pageLoadFailed")}
        description={messageOf(error) || t("interview.detail.unknownError")}
        action={
          <div className="flex gap-2">
            <Button variant="outline" onClick={() => pageNavigation.reload()}>
              {t("interview.detail.reload")}
            </Button>
            <Button onClick={() => void navigate("/interview")}>{t("interview.detail.backToList")}</Button>
          </div>
        }
      />
    </PageContainer>
  );
}

interface State {
  failed: boolean;
  error: unknown;
}

export class SessionPageBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { failed: false, error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { failed: true, error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("会话页面渲染失败:", error, info.componentStack);
  }

  override render(): ReactNode {
    return this.state.failed ? <SessionPageFailure error={this.state.error} /> : this.props.children;
  }
}
