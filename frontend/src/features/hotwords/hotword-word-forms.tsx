/**
 * The two forms that add words to a hot-word library's working list: one
 * word (Enter or the add button), and a pasted list with its live summary
 * of words, repeats, invalid and too-long entries. Neither sends anything:
 * the library is saved as a whole by the page's save button.
 */
import { Plus } from "lucide-react";
import { useMemo } from "react";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { Button, Form, FormControl, FormField, FormItem, FormLabel, Input, Textarea } from "@/components/ui";
import { parseHotwordInput } from "./hotword-text-rules";

export interface HotwordWordFormProps {
  /** Adds the words; returns how many were new to the list. */
  onAdd(words: readonly string[]): number;
}

/** One word; the field empties once the word was new to the list. */
export function AddHotwordForm({ onAdd }: HotwordWordFormProps) {
  const { t } = useTranslation();
  const form = useForm<{ word: string }>({ defaultValues: { word: "" } });
  const submit = form.handleSubmit(({ word }) => {
    const { words } = parseHotwordInput(word);
    if (words.length > 0 && onAdd(words) > 0) form.reset({ word: "" });
  });
  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="flex gap-2" data-slot="hotword-add-form">
        <FormField
          control={form.control}
          name="word"
          render={({ field }) => (
            <FormItem className="flex-1">
              <FormControl>
                <Input
                  {...field}
                  aria-label={t("hotwords.detail.addPlaceholder")}
                  placeholder={t("hotwords.detail.addPlaceholder")}
                  onKeyDown={(e) => {
                    // Enter that ends an input-method composition only confirms the text.
                    if (e.key === "Enter" && e.nativeEvent.isComposing) e.preventDefault();
                  }}
                />
              </FormControl>
            </FormItem>
          )}
        />
        <Button type="submit" variant="outline">
          <Plus />
          {t("hotwords.detail.add")}
        </Button>
      </form>
    </Form>
  );
}

/** A pasted list of words; the valid ones are added and the field empties. */
export function BatchHotwordForm({ onAdd }: HotwordWordFormProps) {
  const { t } = useTranslation();
  const form = useForm<{ text: string }>({ defaultValues: { text: "" } });
  const text = form.watch("text");
  const parsed = useMemo(() => parseHotwordInput(text), [text]);
  const submit = form.handleSubmit(({ text }) => {
    onAdd(parseHotwordInput(text).words);
    form.reset({ text: "" });
  });
  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="space-y-2" data-slot="hotword-batch-form">
        <FormField
          control={form.control}
          name="text"
          render={({ field }) => (
            <FormItem className="gap-2">
              <FormLabel>{t("hotwords.detail.batchLabel")}</FormLabel>
              <FormControl>
                <Textarea rows={4} {...field} placeholder={t("hotwords.detail.batchPlaceholder")} />
              </FormControl>
            </FormItem>
          )}
        />
        {text.trim() && (
          <div className="space-y-1 text-sm" data-slot="hotword-batch-summary">
            <p>{t("hotwords.detail.batchCount", { count: parsed.words.length })}</p>
            {parsed.duplicates.length > 0 && <p className="text-amber-600">{t("hotwords.detail.duplicateWarning", { count: parsed.duplicates.length })}</p>}
            {parsed.invalid.length > 0 && <p className="text-destructive">{t("hotwords.detail.invalidWarning", { count: parsed.invalid.length })}</p>}
            {parsed.tooLong.length > 0 && <p className="text-destructive">{t("hotwords.detail.tooLongWarning", { count: parsed.tooLong.length })}</p>}
          </div>
        )}
        <Button type="submit" variant="secondary" disabled={parsed.words.length === 0}>
          {t("hotwords.detail.importWords")}
        </Button>
      </form>
    </Form>
  );
}
