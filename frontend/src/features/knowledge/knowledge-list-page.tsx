import { BookOpen, Plus, Search, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, EmptyState, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, useDebouncedSearch } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { CollectionListPage } from "@/features/collections/collection-list-page";
import { useDeleteKnowledgeGroup, useKnowledgeGroups } from "@/services/api-endpoint-hooks";
import { formatKnowledgeTime } from "./format-time";
import { KnowledgeGroupForm } from "./knowledge-group-form";
import { filterSortKnowledgeGroups, itemCountOf, knowledgeGroupStats, knowledgeTypeOf, type KnowledgeSort } from "./knowledge-rules";

/** The knowledge base: the user's groups, searched and sorted, with create and delete. */
export function KnowledgeListPage() {
  const { t } = useTranslation();
  const { isAuthenticated } = useAuth();
  const groups = useKnowledgeGroups(isAuthenticated);
  const remove = useDeleteKnowledgeGroup();
  const search = useDebouncedSearch();
  const [sort, setSort] = useState<KnowledgeSort>("recent");

  const all = groups.data ?? [];
  const shown = filterSortKnowledgeGroups(all, search.keyword, sort);
  const createButton = (onCreate: () => void) => (
    <Button onClick={onCreate}>
      <Plus />
      {t("knowledge.createGroup")}
    </Button>
  );
  return (
    <CollectionListPage
      basePath="/knowledge"
      icon={<BookOpen />}
      title={t("knowledge.title")}
      description={t("knowledge.description")}
      createLabel={t("knowledge.createGroup")}
      search={isAuthenticated && all.length > 0 ? { field: search.fieldProps, label: t("knowledge.list.searchPlaceholder") } : undefined}
      collections={groups}
      shown={shown}
      empty={(startCreate) =>
        all.length === 0 ? (
          <EmptyState icon={<BookOpen />} title={t("knowledge.empty.title")} description={t("knowledge.empty.description")} action={createButton(startCreate)} />
        ) : shown.length === 0 ? (
          <EmptyState icon={<Search />} title={t("knowledge.list.noResultsTitle")} />
        ) : null
      }
      listLabel={t("knowledge.list.title")}
      cardSlot="knowledge-group-card"
      loadFailed={t("knowledge.list.loadFailed")}
      retry={t("knowledge.list.retry")}
      card={(group, actions) => {
        const stats = knowledgeGroupStats(group);
        const type = knowledgeTypeOf(group.knowledge_type);
        return (
          <>
            <div className="flex items-start justify-between gap-2">
              <h3 className="min-w-0 truncate font-semibold">{group.group_name}</h3>
              <Button
                type="button"
                variant="ghost"
                size="icon"
                aria-label={t("knowledge.deleteGroup", { name: group.group_name })}
                onClick={(e) => {
                  e.stopPropagation();
                  actions.remove();
                }}
              >
                <Trash2 />
              </Button>
            </div>
            <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
              <Badge variant="secondary">{type === "qa" ? t("knowledge.types.qa") : t("knowledge.types.document")}</Badge>
              <span data-slot="knowledge-item-count">
                {type === "qa" ? t("knowledge.list.qaCount", { count: itemCountOf(group) }) : t("knowledge.list.chunkCount", { count: itemCountOf(group) })}
              </span>
            </div>
            <p className="text-xs text-muted-foreground">{t("knowledge.createdAt", { time: formatKnowledgeTime(group.created_at ?? 0) })}</p>
            <p className="text-xs text-muted-foreground">
              {stats.contentCount > 0 ? t("knowledge.list.recentContent", { time: formatKnowledgeTime(stats.lastActivityAt) }) : t("knowledge.list.noContent")}
            </p>
          </>
        );
      }}
      createForm={({ onCancel, onCreated }) => <KnowledgeGroupForm onCancel={onCancel} onCreated={onCreated} />}
      deletion={{
        title: t("knowledge.deleteTitle"),
        description: (name) => t("knowledge.deleteDescription", { name }),
        failed: t("knowledge.import.unknownError"),
        pending: remove.isPending,
        remove: (group) => remove.mutateAsync({ id: group.id }),
      }}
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
    </CollectionListPage>
  );
}
