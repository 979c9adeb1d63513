import { BookOpen, Plus, Search, Trash2 } from "lucide-react";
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
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Skeleton,
} from "@/components/ui";
import { formatKnowledgeTime, withBottomTabMarker } from "@/features/knowledge/format-time";
import { KnowledgeGroupForm } from "@/features/knowledge/knowledge-group-form";
import { filterSortKnowledgeGroups, itemCountOf, knowledgeGroupStats, knowledgeTypeOf, type KnowledgeSort } from "@/features/knowledge/knowledge-rules";
import { useDeleteKnowledgeGroup, useKnowledgeGroups, type KnowledgeGroup } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

/** The knowledge base: the user's groups, searched and sorted, with create and delete. */
export default function KnowledgePage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading, requestLogin } = useAuth();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const groups = useKnowledgeGroups(isAuthenticated);
  const remove = useDeleteKnowledgeGroup();
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<KnowledgeSort>("recent");
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<KnowledgeGroup | null>(null);

  const open = (id: number) => void navigate(withBottomTabMarker(`/knowledge/${id}`, location.search));
  const startCreate = () => {
    if (!isAuthenticated) return requestLogin();
    if (isMobileWebViewport()) void navigate("/knowledge/create?hideBottomTab=true");
    else setCreating(true);
  };
  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await remove.mutateAsync({ id: deleting.id });
      setDeleting(null);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.unknownError"));
    }
  };

  const all = groups.data ?? [];
  const shown = filterSortKnowledgeGroups(all, search, sort);
  let body;
  if (!isAuthenticated && !isLoading) body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  else if (groups.isLoading || isLoading) body = <Skeleton className="h-40 w-full" />;
  else if (groups.isError) body = <EmptyState title={t("knowledge.list.loadFailed")} action={<Button onClick={() => void groups.refetch()}>{t("knowledge.list.retry")}</Button>} />;
  else if (all.length === 0)
    body = (
      <EmptyState
        icon={<BookOpen />}
        title={t("knowledge.empty.title")}
        description={t("knowledge.empty.description")}
        action={<Button onClick={startCreate}><Plus />{t("knowledge.createGroup")}</Button>}
      />
    );
  else if (shown.length === 0) body = <EmptyState icon={<Search />} title={t("knowledge.list.noResultsTitle")} />;
  else
    body = (
      <ul className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3" aria-label={t("knowledge.list.title")}>
        {shown.map((group) => {
          const stats = knowledgeGroupStats(group);
          const type = knowledgeTypeOf(group.knowledge_type);
          return (
            <li key={group.id}>
              <div
                role="link"
                tabIndex={0}
                data-slot="knowledge-group-card"
                aria-label={group.group_name}
                onClick={() => open(group.id)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" || e.key === " ") {
                    e.preventDefault();
                    open(group.id);
                  }
                }}
                className="flex h-full cursor-pointer flex-col gap-2 rounded-xl border bg-card p-4 text-card-foreground hover:border-primary/50 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
              >
                <div className="flex items-start justify-between gap-2">
                  <h3 className="min-w-0 truncate font-semibold">{group.group_name}</h3>
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon"
                    aria-label={t("knowledge.deleteGroup", { name: group.group_name })}
                    onClick={(e) => {
                      e.stopPropagation();
                      setDeleting(group);
                    }}
                    onKeyDown={(e) => e.stopPropagation()}
                  >
                    <Trash2 />
                  </Button>
                </div>
                <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
                  <Badge variant="secondary">{(type === "qa" ? t("knowledge.types.qa") : t("knowledge.types.document"))}</Badge>
                  <span data-slot="knowledge-item-count">{(type === "qa" ? t("knowledge.list.qaCount", { count: itemCountOf(group) }) : t("knowledge.list.chunkCount", { count: itemCountOf(group) }))}</span>
                </div>
                <p className="text-xs text-muted-foreground">{t("knowledge.createdAt", { time: formatKnowledgeTime(group.created_at ?? 0) })}</p>
                <p className="text-xs text-muted-foreground">
                  {stats.contentCount > 0 ? t("knowledge.list.recentContent", { time: formatKnowledgeTime(stats.lastActivityAt) }) : t("knowledge.list.noContent")}
                </p>
              </div>
            </li>
          );
        })}
      </ul>
    );

  return (
    <PageContainer>
      <ListPageHeader
        icon={<BookOpen />}
        title={t("knowledge.title")}
        description={t("knowledge.description")}
        createLabel={t("knowledge.createGroup")}
        onCreate={startCreate}
        search={isAuthenticated && all.length > 0 ? { value: search, onChange: setSearch, label: t("knowledge.list.searchPlaceholder") } : undefined}
      >
        <Select value={sort} onValueChange={(v) => setSort(v as KnowledgeSort)}>
          <SelectTrigger className="sm:w-48" aria-label={t("knowledge.list.sortLabel")}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="recent">{t("knowledge.list.sort.recent")}</SelectItem>
            <SelectItem value="created">{t("knowledge.list.sort.created")}</SelectItem>
            <SelectItem value="name">{t("knowledge.list.sort.name")}</SelectItem>
          </SelectContent>
        </Select>
      </ListPageHeader>
      {body}
      <Dialog open={creating} onOpenChange={setCreating}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t("knowledge.createGroup")}</DialogTitle>
          </DialogHeader>
          {creating && (
            <KnowledgeGroupForm
              onCancel={() => setCreating(false)}
              onCreated={(id) => {
                setCreating(false);
                open(id);
              }}
            />
          )}
        </DialogContent>
      </Dialog>
      <ConfirmDeleteDialog
        open={deleting !== null}
        onCancel={() => setDeleting(null)}
        title={t("knowledge.deleteTitle")}
        description={t("knowledge.deleteDescription", { name: deleting?.group_name ?? "" })}
        pending={remove.isPending}
        onConfirm={confirmDelete}
      />
    </PageContainer>
  );
}
