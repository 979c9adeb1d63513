import { useQueryClient } from "@tanstack/react-query";
import { Pin, PinOff, Plus, Trash2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useParams } from "react-router";
import { toast } from "sonner";
import { Badge, Button, EmptyState, Input, Label, mergeClassNames, PageContainer, SearchInput, Skeleton, Textarea } from "@/components/ui";
import {
  foldWord,
  hotwordsChanged,
  mergeHotwordDrafts,
  parseHotwordInput,
  removedHotwords,
  removeHotword,
  togglePinned,
  type HotwordDraft,
} from "@/features/hotwords/hotword-text-rules";
import {
  hotwordGroupListKeyHead,
  hotwordListKey,
  useBatchUpsertHotwords,
  useDeleteHotwords,
  useHotwordGroups,
  useHotwords,
} from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

/** One hot-word library: add words one by one or from a pasted list, pin, delete and save. */
export default function HotwordLibraryPage() {
  const { t } = useTranslation();
  const params = useParams();
  const groupId = Number(params.id);
  const client = useQueryClient();
  const libraries = useHotwordGroups();
  const library = libraries.data?.find((l) => l.id === groupId);
  const words = useHotwords(groupId);
  const deleteWords = useDeleteHotwords();
  const upsertWords = useBatchUpsertHotwords();

  const [saved, setSaved] = useState<HotwordDraft[]>([]);
  const [working, setWorking] = useState<HotwordDraft[]>([]);
  const [single, setSingle] = useState("");
  const [batch, setBatch] = useState("");
  const [filter, setFilter] = useState("");
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!words.data) return;
    const loaded = (words.data.list ?? []).map((w) => ({ word: w.word, pinned: w.pinned === true }));
    setSaved(loaded);
    setWorking(loaded);
  }, [words.data]);

  const parsedBatch = useMemo(() => parseHotwordInput(batch), [batch]);
  const changed = hotwordsChanged(working, saved);

  const addSingle = () => {
    const { words: found } = parseHotwordInput(single);
    if (found.length === 0) return;
    const merged = mergeHotwordDrafts(working, found);
    setWorking(merged.drafts);
    if (merged.added.length > 0) setSingle("");
  };

  const importBatch = () => {
    setWorking(mergeHotwordDrafts(working, parsedBatch.words).drafts);
    setBatch("");
  };

  // Removed words go first, so a failure before the upsert leaves the library as it was.
  const save = async () => {
    setSaving(true);
    try {
      const removed = removedHotwords(working, saved);
      if (removed.length > 0) await deleteWords.mutateAsync({ group_id: groupId, words: removed });
      const list = working.map((w) => ({ word: w.word, pinned: w.pinned }));
      await upsertWords.mutateAsync({ group_id: groupId, words: list });
      setSaved(list);
      await Promise.all([client.invalidateQueries({ queryKey: hotwordListKey(groupId) }), client.invalidateQueries({ queryKey: hotwordGroupListKeyHead() })]);
      toast.success(t("hotwords.detail.saveSuccess"));
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("hotwords.detail.saveFailed"));
    } finally {
      setSaving(false);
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

  const needle = foldWord(filter.trim());
  const shown = working.filter((w) => !needle || foldWord(w.word).includes(needle));
  const saveButton = (
    <Button disabled={!changed || saving} onClick={() => void save()}>
      {saving ? t("hotwords.detail.saving") : t("hotwords.detail.save")}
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
          <div className="flex gap-2">
            <Input
              value={single}
              aria-label={t("hotwords.detail.addPlaceholder")}
              placeholder={t("hotwords.detail.addPlaceholder")}
              onChange={(e) => setSingle(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                  e.preventDefault();
                  addSingle();
                }
              }}
            />
            <Button variant="outline" onClick={addSingle}>
              <Plus />
              {t("hotwords.detail.add")}
            </Button>
          </div>
          <div className="space-y-2">
            <Label htmlFor="hotword-batch">{t("hotwords.detail.batchLabel")}</Label>
            <Textarea id="hotword-batch" rows={4} value={batch} placeholder={t("hotwords.detail.batchPlaceholder")} onChange={(e) => setBatch(e.target.value)} />
            {batch.trim() && (
              <div className="space-y-1 text-sm" data-slot="hotword-batch-summary">
                <p>{t("hotwords.detail.batchCount", { count: parsedBatch.words.length })}</p>
                {parsedBatch.duplicates.length > 0 && <p className="text-amber-600">{t("hotwords.detail.duplicateWarning", { count: parsedBatch.duplicates.length })}</p>}
                {parsedBatch.invalid.length > 0 && <p className="text-destructive">{t("hotwords.detail.invalidWarning", { count: parsedBatch.invalid.length })}</p>}
                {parsedBatch.tooLong.length > 0 && <p className="text-destructive">{t("hotwords.detail.tooLongWarning", { count: parsedBatch.tooLong.length })}</p>}
              </div>
            )}
            <Button variant="secondary" disabled={parsedBatch.words.length === 0} onClick={importBatch}>
              {t("hotwords.detail.importWords")}
            </Button>
          </div>
          <SearchInput value={filter} placeholder={t("hotwords.detail.filterPlaceholder")} aria-label={t("hotwords.detail.filterPlaceholder")} onChange={(e) => setFilter(e.target.value)} />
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
