import { FileUp, Pencil, Plus, Trash2 } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useParams } from "react-router";
import { toast } from "sonner";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogHeader,
  DialogTitle,
  EmptyState,
  PageContainer,
  SearchInput,
  Skeleton,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  useDebouncedSearch,
} from "@/components/ui";
import {
  knowledgePageSize,
  useDeleteDocumentChunk,
  useDeleteKnowledgeQa,
  useKnowledgeGroups,
  useKnowledgeItems,
  type DocumentChunk,
  type KnowledgeQaItem,
} from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { formatKnowledgeTime } from "./format-time";
import { KnowledgeGroupTitle } from "./knowledge-group-title";
import { KnowledgeImportDialog } from "./knowledge-import-dialog";
import { KnowledgeItemForm } from "./knowledge-item-form";
import {
  defaultKnowledgeItemLimit,
  itemCountOf,
  knowledgeEmptyState,
  knowledgeTypeOf,
  mergeKnowledgeItems,
  pageCountOf,
  pageWindow,
  remainingCapacity,
  type KnowledgeItem,
} from "./knowledge-rules";

/** Delay after the last keystroke before the search text becomes the keyword. */
const searchDebounceMs = 500;

/** One knowledge group ("/knowledge/:id"): its pairs or pieces with search, paging, add, edit, delete, rename and import. */
export function KnowledgeGroupPage() {
  const { t } = useTranslation();
  const params = useParams();
  const groupId = Number(params.id);
  const groups = useKnowledgeGroups();
  const group = groups.data?.find((g) => g.id === groupId);
  const type = knowledgeTypeOf(group?.knowledge_type);

  // Nothing is taken while an input-method composition is open; its end restarts the delay.
  const search = useDebouncedSearch({ delayMs: searchDebounceMs, waitForComposition: true });
  const keyword = search.keyword;

  // The page belongs to the (group, type, keyword) it was chosen for; a new key starts at page 1.
  const key = `${groupId}|${type}|${keyword}`;
  const [paged, setPaged] = useState({ key, page: 1 });
  const page = paged.key === key ? paged.page : 1;
  const setPage = (next: number) => setPaged({ key, page: next });

  const items = useKnowledgeItems({ groupId, type, page, keyword }, group !== undefined);
  const total = items.data?.total ?? 0;
  const pages = pageCountOf(total, knowledgePageSize);
  useEffect(() => {
    if (items.data && !items.isPlaceholderData && page > pages) setPaged({ key, page: pages });
  }, [items.data, items.isPlaceholderData, page, pages, key]);

  // Capacity comes from the group's own count, never from a filtered page.
  const stored = group ? itemCountOf(group) : 0;
  const remaining = remainingCapacity(stored, defaultKnowledgeItemLimit);
  const full = remaining === 0;

  const [adding, setAdding] = useState(false);
  const [importing, setImporting] = useState(false);
  const [deleting, setDeleting] = useState<KnowledgeItem | null>(null);
  const deleteQa = useDeleteKnowledgeQa();
  const deleteChunk = useDeleteDocumentChunk();

  if (groups.isLoading) return <PageContainer><Skeleton className="h-40 w-full" /></PageContainer>;
  if (groups.isError)
    return (
      <PageContainer>
        <EmptyState title={t("knowledge.list.loadFailed")} description={displayErrorMessage(groups.error) ?? undefined} action={<Button onClick={() => void groups.refetch()}>{t("knowledge.list.retry")}</Button>} />
      </PageContainer>
    );
  if (!group)
    return (
      <PageContainer>
        <EmptyState title={t("knowledge.detail.notFoundTitle")} description={t("knowledge.detail.notFoundDescription")} />
      </PageContainer>
    );

  const list = items.data?.list ?? [];
  const merged = mergeKnowledgeItems(type === "qa" ? (list as KnowledgeQaItem[]) : [], type === "document" ? (list as DocumentChunk[]) : []);
  const blockedAttempt = () => toast.error(t("knowledge.detail.groupFull", { max: defaultKnowledgeItemLimit }));
  const guarded = (action: () => void) => (full ? blockedAttempt() : action());
  const limitTip = (button: ReactNode) =>
    full ? (
      <Tooltip>
        <TooltipTrigger asChild>
          <span tabIndex={0}>{button}</span>
        </TooltipTrigger>
        <TooltipContent>{t("knowledge.detail.limitReached", { max: defaultKnowledgeItemLimit })}</TooltipContent>
      </Tooltip>
    ) : (
      button
    );
  const addButton = limitTip(
    <Button disabled={full} onClick={() => guarded(() => setAdding(true))}>
      <Plus />
      {(type === "qa" ? t("knowledge.detail.addQa") : t("knowledge.detail.addDocument"))}
    </Button>,
  );
  const importButton = limitTip(
    <Button variant="outline" disabled={full} onClick={() => guarded(() => setImporting(true))}>
      <FileUp />
      {t("knowledge.detail.import")}
    </Button>,
  );
  const empty = knowledgeEmptyState(type, keyword !== "");

  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await (deleting.type === "qa" ? deleteQa : deleteChunk).mutateAsync({ ids: [deleting.id] });
      setDeleting(null);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.unknownError"));
    }
  };

  return (
    <PageContainer>
      <header className="flex flex-col gap-3 sm:flex-row sm:items-start sm:justify-between">
        <div className="min-w-0 space-y-1">
          <KnowledgeGroupTitle id={group.id} name={group.group_name} />
          <div className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
            <Badge variant="secondary">{(type === "qa" ? t("knowledge.types.qa") : t("knowledge.types.document"))}</Badge>
            <span data-slot="knowledge-capacity">{t("knowledge.detail.capacity", { count: stored, max: defaultKnowledgeItemLimit })}</span>
          </div>
        </div>
        <div className="flex gap-2">
          {importButton}
          {addButton}
        </div>
      </header>
      <SearchInput {...search.fieldProps} placeholder={t("knowledge.detail.searchPlaceholder")} aria-label={t("knowledge.detail.searchPlaceholder")} />
      {items.isLoading ? (
        <Skeleton className="h-40 w-full" />
      ) : merged.length === 0 ? (
        <EmptyState
          title={t(empty.title)}
          action={
            empty.actions ? (
              <div className="flex gap-2">
                {importButton}
                {addButton}
              </div>
            ) : undefined
          }
        />
      ) : (
        <ul className="space-y-3" aria-label={t("knowledge.detail.itemsLabel")}>
          {merged.map((item) => (
            <KnowledgeItemRow key={item.key} item={item} onDelete={() => setDeleting(item)} />
          ))}
        </ul>
      )}
      {total > 0 && (
        <nav className="flex flex-col items-center justify-between gap-2 sm:flex-row" aria-label={t("knowledge.detail.pagination")}>
          <p className="text-sm text-muted-foreground" data-slot="knowledge-pagination-summary">
            {t("knowledge.detail.paginationSummary", { current: page, total: pages, count: total })}
          </p>
          <div className="flex items-center gap-1">
            <Button variant="outline" size="sm" disabled={page <= 1 || items.isFetching} onClick={() => setPage(page - 1)}>
              {t("knowledge.detail.previous")}
            </Button>
            {pageWindow(page, pages).map((n) => (
              <Button key={n} variant={n === page ? "default" : "ghost"} size="sm" aria-current={n === page ? "page" : undefined} disabled={items.isFetching} onClick={() => setPage(n)}>
                {n}
              </Button>
            ))}
            <Button variant="outline" size="sm" disabled={page >= pages || items.isFetching} onClick={() => setPage(page + 1)}>
              {t("knowledge.detail.next")}
            </Button>
          </div>
        </nav>
      )}
      <AddItemDialog open={adding} onOpenChange={setAdding} groupId={group.id} type={type} />
      <KnowledgeImportDialog open={importing} onOpenChange={setImporting} groupId={group.id} type={type} remaining={remaining} />
      <ConfirmDeleteDialog
        open={deleting !== null}
        onCancel={() => setDeleting(null)}
        title={t("knowledge.detail.deleteItemTitle")}
        description={t("knowledge.detail.deleteItemDescription")}
        onConfirm={confirmDelete}
      />
    </PageContainer>
  );
}

function AddItemDialog(props: { open: boolean; onOpenChange(open: boolean): void; groupId: number; type: "qa" | "document" }) {
  const { t } = useTranslation();
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      <DialogContent>
        {props.open && (
          <>
            <DialogHeader>
              <DialogTitle>{props.type === "qa" ? t("knowledge.detail.addQa") : t("knowledge.detail.addDocument")}</DialogTitle>
            </DialogHeader>
            <KnowledgeItemForm target={{ groupId: props.groupId, type: props.type }} layout="dialog" onDone={() => props.onOpenChange(false)} />
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}

function KnowledgeItemRow({ item, onDelete }: { item: KnowledgeItem; onDelete(): void }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  return (
    <li className="rounded-xl border bg-card p-4" data-slot="knowledge-item" data-key={item.key}>
      {editing ? (
        <KnowledgeItemForm target={{ item }} layout="inline" onDone={() => setEditing(false)} />
      ) : (
        <div className="flex items-start justify-between gap-3">
          <div className="min-w-0 space-y-1">
            {item.title && <p className="font-medium whitespace-pre-wrap">{item.title}</p>}
            <p className="text-sm whitespace-pre-wrap text-muted-foreground">{item.body}</p>
            <p className="text-xs text-muted-foreground">{t("knowledge.detail.updatedAt", { time: formatKnowledgeTime(item.updatedAt) })}</p>
          </div>
          <div className="flex shrink-0 gap-1">
            <Button variant="ghost" size="icon" aria-label={t("knowledge.detail.editItem")} onClick={() => setEditing(true)}>
              <Pencil />
            </Button>
            <Button variant="ghost" size="icon" aria-label={t("knowledge.detail.deleteItem")} onClick={onDelete}>
              <Trash2 />
            </Button>
          </div>
        </div>
      )}
    </li>
  );
}
