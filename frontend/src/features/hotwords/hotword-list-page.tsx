import { Mic, Pencil, Plus, Search, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Dialog, DialogContent, DialogHeader, DialogTitle, EmptyState, useDebouncedSearch } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { CollectionListPage } from "@/features/collections/collection-list-page";
import { useDeleteHotwordGroup, useHotwordGroups, type HotwordGroup } from "@/services/api-endpoint-hooks";
import { HotwordLibraryForm } from "./hotword-library-form";

/** Unix seconds in the browser's locale (numeric year, two-digit month, day, hour and minute, 24-hour clock); "-" when absent. */
function formatHotwordTime(seconds: number | undefined): string {
  if (!seconds) return "-";
  return new Date(seconds * 1000).toLocaleString(undefined, { year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hour12: false });
}

/** The hot-word libraries: searched on the service (the list reloads with every change of the text), with create, rename and delete. */
export function HotwordListPage() {
  const { t } = useTranslation();
  const { isAuthenticated } = useAuth();
  const search = useDebouncedSearch();
  const libraries = useHotwordGroups(search.keyword, isAuthenticated);
  const remove = useDeleteHotwordGroup();
  const [renaming, setRenaming] = useState<HotwordGroup | null>(null);
  const list = libraries.data ?? [];

  return (
    <CollectionListPage
      basePath="/hotwords"
      icon={<Mic />}
      title={t("hotwords.title")}
      description={t("hotwords.description")}
      createLabel={t("hotwords.dialog.createTitle")}
      search={isAuthenticated ? { field: search.fieldProps, label: t("hotwords.searchPlaceholder") } : undefined}
      collections={libraries}
      shown={list}
      empty={(startCreate) =>
        list.length > 0 ? null : search.keyword ? (
          <EmptyState icon={<Search />} title={t("hotwords.empty.searchTitle")} />
        ) : (
          <EmptyState
            icon={<Mic />}
            title={t("hotwords.empty.title")}
            action={
              <Button onClick={startCreate}>
                <Plus />
                {t("hotwords.dialog.createTitle")}
              </Button>
            }
          />
        )
      }
      listLabel={t("hotwords.list.title")}
      cardSlot="hotword-library-card"
      loadFailed={t("hotwords.list.loadFailed")}
      retry={t("hotwords.list.retry")}
      card={(library, actions) => (
        <>
          <div className="flex items-start justify-between gap-2">
            <h3 className="min-w-0 truncate font-semibold">{library.group_name}</h3>
            <div className="flex shrink-0" onClick={(e) => e.stopPropagation()}>
              <Button variant="ghost" size="icon" aria-label={t("hotwords.list.rename", { name: library.group_name })} onClick={() => actions.signedIn(() => setRenaming(library))}>
                <Pencil />
              </Button>
              <Button variant="ghost" size="icon" aria-label={t("hotwords.list.delete", { name: library.group_name })} onClick={actions.remove}>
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
        </>
      )}
      createForm={({ onCancel, onCreated }) => <HotwordLibraryForm onCancel={onCancel} onSaved={onCreated} />}
      deletion={{
        title: t("hotwords.deleteTitle"),
        description: (name) => t("hotwords.deleteDescription", { name }),
        failed: t("hotwords.dialog.actionFailed"),
        pending: remove.isPending,
        remove: (library) => remove.mutateAsync({ id: library.id }),
      }}
      dialogs={
        <Dialog open={renaming !== null} onOpenChange={(o) => !o && setRenaming(null)}>
          <DialogContent>
            <DialogHeader>
              <DialogTitle>{t("hotwords.dialog.editTitle")}</DialogTitle>
            </DialogHeader>
            {renaming && <HotwordLibraryForm id={renaming.id} initialName={renaming.group_name} onCancel={() => setRenaming(null)} onSaved={() => setRenaming(null)} />}
          </DialogContent>
        </Dialog>
      }
    />
  );
}
