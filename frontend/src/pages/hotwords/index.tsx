import { Mic, Pencil, Plus, Search, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { isMobileWebViewport } from "@/router/mobile-shell-rules";
import { ListPageHeader } from "@/components/list-page-header";
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogHeader,
  DialogTitle,
  EmptyState,
  PageContainer,
  Skeleton,
} from "@/components/ui";
import { HotwordLibraryForm } from "@/features/hotwords/hotword-library-form";
import { withBottomTabMarker } from "@/features/knowledge/format-time";
import { useDeleteHotwordGroup, useHotwordGroups, type HotwordGroup } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

/** Unix seconds in the browser's locale (numeric year, two-digit month, day, hour and minute, 24-hour clock); "-" when absent. */
function formatHotwordTime(seconds: number | undefined): string {
  if (!seconds) return "-";
  return new Date(seconds * 1000).toLocaleString(undefined, { year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hour12: false });
}

/** The hot-word libraries: searched on the service, with create, rename and delete. */
export default function HotwordsPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const [search, setSearch] = useState("");
  const keyword = search.trim();
  const libraries = useHotwordGroups(keyword, isAuthenticated);
  const remove = useDeleteHotwordGroup();
  const [creating, setCreating] = useState(false);
  const [renaming, setRenaming] = useState<HotwordGroup | null>(null);
  const [deleting, setDeleting] = useState<HotwordGroup | null>(null);

  const open = (id: number) => void navigate(withBottomTabMarker(`/hotwords/${id}`, location.search));
  const signedIn = (action: () => void) => (isAuthenticated ? action() : requestLogin());
  const startCreate = () =>
    signedIn(() => {
      if (isMobileWebViewport()) void navigate("/hotwords/create?hideBottomTab=true");
      else setCreating(true);
    });
  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await remove.mutateAsync({ id: deleting.id });
      setDeleting(null);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("hotwords.dialog.actionFailed"));
    }
  };

  const list = libraries.data ?? [];
  let body;
  if (!isAuthenticated && !isLoading) body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  else if (libraries.isLoading || isLoading) body = <Skeleton className="h-40 w-full" />;
  else if (libraries.isError) body = <EmptyState title={t("hotwords.list.loadFailed")} action={<Button onClick={() => void libraries.refetch()}>{t("hotwords.list.retry")}</Button>} />;
  else if (list.length === 0)
    body = keyword ? (
      <EmptyState icon={<Search />} title={t("hotwords.empty.searchTitle")} />
    ) : (
      <EmptyState icon={<Mic />} title={t("hotwords.empty.title")} action={<Button onClick={startCreate}><Plus />{t("hotwords.dialog.createTitle")}</Button>} />
    );
  else
    body = (
      <ul className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3" aria-label={t("hotwords.list.title")}>
        {list.map((library) => (
          <li key={library.id}>
            <div
              role="link"
              tabIndex={0}
              aria-label={library.group_name}
              data-slot="hotword-library-card"
              onClick={() => open(library.id)}
              onKeyDown={(e) => {
                if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
                  e.preventDefault();
                  open(library.id);
                }
              }}
              className="flex h-full cursor-pointer flex-col gap-2 rounded-xl border bg-card p-4 text-card-foreground hover:border-primary/50 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
            >
              <div className="flex items-start justify-between gap-2">
                <h3 className="min-w-0 truncate font-semibold">{library.group_name}</h3>
                <div className="flex shrink-0" onClick={(e) => e.stopPropagation()}>
                  <Button variant="ghost" size="icon" aria-label={t("hotwords.list.rename", { name: library.group_name })} onClick={() => signedIn(() => setRenaming(library))}>
                    <Pencil />
                  </Button>
                  <Button variant="ghost" size="icon" aria-label={t("hotwords.list.delete", { name: library.group_name })} onClick={() => signedIn(() => setDeleting(library))}>
                    <Trash2 />
                  </Button>
                </div>
              </div>
              <p className="text-xs text-muted-foreground">{t("hotwords.list.updatedAt", { time: formatHotwordTime(library.updated_at || library.created_at) })}</p>
              <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
                <span data-slot="hotword-word-count">{t("hotwords.wordCount", { count: library.word_count ?? 0 })}</span>
                <span data-slot="hotword-pinned-count">{t("hotwords.pinnedCount", { count: library.pinned_count ?? 0 })}</span>
                <Badge variant={library.enabled === false ? "outline" : "secondary"}>{library.enabled === false ? t("hotwords.status.disabled") : t("hotwords.status.ready")}</Badge>
              </div>
              <p className="text-xs text-muted-foreground">
                {library.last_used_at ? t("hotwords.list.lastUsedAt", { time: formatHotwordTime(library.last_used_at) }) : t("hotwords.list.notUsed")}
              </p>
            </div>
          </li>
        ))}
      </ul>
    );

  return (
    <PageContainer>
      <ListPageHeader
        icon={<Mic />}
        title={t("hotwords.title")}
        description={t("hotwords.description")}
        createLabel={t("hotwords.dialog.createTitle")}
        onCreate={startCreate}
        search={isAuthenticated ? { value: search, onChange: setSearch, label: t("hotwords.searchPlaceholder") } : undefined}
      />
      {body}
      <Dialog open={creating} onOpenChange={setCreating}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("hotwords.dialog.createTitle")}</DialogTitle>
          </DialogHeader>
          {creating && (
            <HotwordLibraryForm
              onCancel={() => setCreating(false)}
              onSaved={(id) => {
                setCreating(false);
                open(id);
              }}
            />
          )}
        </DialogContent>
      </Dialog>
      <Dialog open={renaming !== null} onOpenChange={(o) => !o && setRenaming(null)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("hotwords.dialog.editTitle")}</DialogTitle>
          </DialogHeader>
          {renaming && <HotwordLibraryForm id={renaming.id} initialName={renaming.group_name} onCancel={() => setRenaming(null)} onSaved={() => setRenaming(null)} />}
        </DialogContent>
      </Dialog>
      <ConfirmDeleteDialog
        open={deleting !== null}
        onCancel={() => setDeleting(null)}
        title={t("hotwords.deleteTitle")}
        description={t("hotwords.deleteDescription", { name: deleting?.group_name ?? "" })}
        pending={remove.isPending}
        onConfirm={confirmDelete}
      />
    </PageContainer>
  );
}
