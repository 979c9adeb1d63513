import { Pin, PinOff, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useParams } from "react-router";
import { toast } from "sonner";
import { Badge, Button, EmptyState, mergeClassNames, PageContainer, SearchInput, Skeleton, useDebouncedSearch } from "@/components/ui";
import { useHotwordGroups, useHotwords, useSaveHotwordLibrary } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { AddHotwordForm, BatchHotwordForm } from "./hotword-word-forms";
import {
  foldWord,
  hotwordsChanged,
  mergeHotwordDrafts,
  removedHotwords,
  removeHotword,
  togglePinned,
  type HotwordDraft,
} from "./hotword-text-rules";

/** One hot-word library ("/hotwords/:id"): add words one by one or from a pasted list, pin, delete and save. */
export function HotwordLibraryPage() {
  const { t } = useTranslation();
  const params = useParams();
  const groupId = Number(params.id);
  const libraries = useHotwordGroups();
  const library = libraries.data?.find((l) => l.id === groupId);
  const words = useHotwords(groupId);
  const saveLibrary = useSaveHotwordLibrary();

  const [saved, setSaved] = useState<HotwordDraft[]>([]);
  const [working, setWorking] = useState<HotwordDraft[]>([]);
  const filter = useDebouncedSearch();
  // The library the lists belong to, the list last sent by a save (null after a failed one), and the lists the last render showed.
  const loadedFor = useRef<number | null>(null);
  const sent = useRef<HotwordDraft[] | null>(null);
  const lists = useRef({ working, saved });
  lists.current = { working, saved };

  // A list read from the service (the first load, the read-back of a save, a refresh) replaces the
  // working list only when the user changed nothing since the saved or sent list; words added or
  // removed while a save was on its way stay, and show as not saved. Another library starts afresh.
  useEffect(() => {
    if (!words.data) return;
    const loaded = (words.data.list ?? []).map((w) => ({ word: w.word, pinned: w.pinned === true }));
    const { working: current, saved: base } = lists.current;
    const untouched =
      loadedFor.current !== groupId || !hotwordsChanged(current, base) || (sent.current !== null && !hotwordsChanged(current, sent.current));
    loadedFor.current = groupId;
    setSaved(loaded);
    if (untouched) setWorking(loaded);
  }, [words.data, groupId]);

  const changed = hotwordsChanged(working, saved);

  const addWords = (found: readonly string[]) => {
    const merged = mergeHotwordDrafts(working, found);
    setWorking(merged.drafts);
    return merged.added.length;
  };

  const save = async () => {
    const list = working.map((w) => ({ word: w.word, pinned: w.pinned }));
    sent.current = list;
    try {
      // Removed words go first, so a failure before the upsert leaves the library as it was.
      await saveLibrary.mutateAsync({ group_id: groupId, removed: removedHotwords(working, saved), words: list });
      setSaved(list);
      toast.success(t("hotwords.detail.saveSuccess"));
    } catch (error) {
      sent.current = null;
      toast.error(displayErrorMessage(error) ?? t("hotwords.detail.saveFailed"));
    }
  };

  if (libraries.isLoading || words.isLoading) return <PageContainer><Skeleton className="h-40 w-full" /></PageContainer>;
  if (libraries.isSuccess && !library)
    return (
      <PageContainer>
        <EmptyState title={t("hotwords.detail.notFoundTitle")} description={t("hotwords.detail.notFoundDescription")} />
      </PageContainer>
    );
  if (words.isError)
    return (
      <PageContainer>
        <EmptyState title={t("hotwords.detail.loadFailed")} description={displayErrorMessage(words.error) ?? undefined} action={<Button onClick={() => void words.refetch()}>{t("hotwords.list.retry")}</Button>} />
      </PageContainer>
    );

  const needle = foldWord(filter.keyword);
  const shown = working.filter((w) => !needle || foldWord(w.word).includes(needle));
  const saveButton = (
    <Button disabled={!changed || saveLibrary.isPending} onClick={() => void save()}>
      {saveLibrary.isPending ? t("hotwords.detail.saving") : t("hotwords.detail.save")}
    </Button>
  );

  return (
    <PageContainer>
      <header className="flex flex-col gap-3 sm:flex-row sm:items-center sm:justify-between">
        <div className="min-w-0 space-y-1">
          <h1 className="truncate text-2xl font-semibold tracking-tight">{library?.group_name ?? t("hotwords.detail.title")}</h1>
          <p className="text-sm text-muted-foreground">
            {t("hotwords.wordCount", { count: working.length })} · {t("hotwords.pinnedCount", { count: working.filter((w) => w.pinned).length })}
          </p>
        </div>
        {saveButton}
      </header>
      <div className="grid gap-6 lg:grid-cols-[1fr_18rem]">
        <div className="space-y-4">
          <AddHotwordForm onAdd={addWords} />
          <BatchHotwordForm onAdd={addWords} />
          <SearchInput {...filter.fieldProps} placeholder={t("hotwords.detail.filterPlaceholder")} aria-label={t("hotwords.detail.filterPlaceholder")} />
          {working.length === 0 ? (
            <EmptyState title={t("hotwords.detail.empty.title")} />
          ) : (
            <ul className="flex flex-wrap gap-2" aria-label={t("hotwords.detail.wordsLabel")}>
              {shown.map((w) => (
                <li
                  key={foldWord(w.word)}
                  data-slot="hotword"
                  data-pinned={w.pinned}
                  className={mergeClassNames("flex items-center gap-1 rounded-full border py-1 pr-1 pl-3 text-sm", w.pinned && "border-primary bg-primary/10 font-medium")}
                >
                  <span>{w.word}</span>
                  {w.pinned && <Badge variant="secondary">{t("hotwords.detail.pinned")}</Badge>}
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-7 md:size-7"
                    aria-label={(w.pinned ? t("hotwords.detail.unpin", { word: w.word }) : t("hotwords.detail.pin", { word: w.word }))}
                    onClick={() => setWorking((list) => togglePinned(list, w.word))}
                  >
                    {w.pinned ? <PinOff /> : <Pin />}
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon"
                    className="size-7 md:size-7"
                    aria-label={t("hotwords.detail.deleteWord", { word: w.word })}
                    onClick={() => setWorking((list) => removeHotword(list, w.word))}
                  >
                    <Trash2 />
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </div>
        <aside className="space-y-2 rounded-xl border bg-card p-4 text-sm">
          <h2 className="font-semibold">{t("hotwords.detail.tipsTitle")}</h2>
          <ul className="list-disc space-y-1 pl-5 text-muted-foreground">
            <li>{t("hotwords.detail.tips.company")}</li>
            <li>{t("hotwords.detail.tips.technical")}</li>
            <li>{t("hotwords.detail.tips.pin")}</li>
            <li>{t("hotwords.detail.tips.filler")}</li>
          </ul>
        </aside>
      </div>
    </PageContainer>
  );
}
