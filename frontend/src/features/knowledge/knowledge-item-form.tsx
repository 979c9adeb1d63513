/**
 * The form of one knowledge item: a question and answer pair, or a piece of
 * document content. It adds an item to a group (the add dialog) or saves an
 * existing one in place (the item's edit row). Each input takes at most 400
 * characters counted as code points, so a character outside the basic plane
 * (an emoji) counts once, as the limit of the service does; a pair's
 * question and answer share the 400.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { useMemo, type ReactNode } from "react";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import { Button, DialogFooter, Form, FormControl, FormField, FormItem, FormLabel, FormMessage, FormSubmitButton, Textarea } from "@/components/ui";
import { useInsertKnowledgeQa, useUpsertDocumentChunk, useUpsertKnowledgeQa, type KnowledgeType } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { charCount, cutToChars, defaultKnowledgeCharLimit, qaCharCount, type KnowledgeItem } from "./knowledge-rules";

export interface KnowledgeItemTexts {
  qaRequired: string;
  documentRequired: string;
  entryTooLong: string;
}

/**
 * The checks of an item of the given type: a pair needs both texts, a piece
 * its content, and neither may hold more than the limit once trimmed. The
 * values come out trimmed.
 */
export function knowledgeItemSchema(type: KnowledgeType, texts: KnowledgeItemTexts) {
  return z
    .object({ question: z.string(), answer: z.string() })
    .superRefine((values, context) => {
      const question = values.question.trim();
      const answer = values.answer.trim();
      if (type === "qa") {
        if (!question) context.addIssue({ code: "custom", path: ["question"], message: texts.qaRequired });
        if (!answer) context.addIssue({ code: "custom", path: ["answer"], message: texts.qaRequired });
        if (question && answer && qaCharCount(question, answer) > defaultKnowledgeCharLimit)
          context.addIssue({ code: "custom", path: ["answer"], message: texts.entryTooLong });
        return;
      }
      if (!answer) context.addIssue({ code: "custom", path: ["answer"], message: texts.documentRequired });
      else if (charCount(answer) > defaultKnowledgeCharLimit) context.addIssue({ code: "custom", path: ["answer"], message: texts.entryTooLong });
    })
    .transform((values) => ({ question: values.question.trim(), answer: values.answer.trim() }));
}

type ItemValues = z.input<ReturnType<typeof knowledgeItemSchema>>;
type ItemOutput = z.output<ReturnType<typeof knowledgeItemSchema>>;

/** What the form saves: a new item of a group, or the item it edits. */
export type KnowledgeItemTarget = { groupId: number; type: KnowledgeType } | { item: KnowledgeItem };

/** The request of a save: insert or upsert of a pair, upsert of a piece (new ones carry the group, edited ones their id). */
function useSaveKnowledgeItem(target: KnowledgeItemTarget) {
  const insertQa = useInsertKnowledgeQa();
  const upsertQa = useUpsertKnowledgeQa();
  const upsertChunk = useUpsertDocumentChunk();
  const save = async ({ question, answer }: ItemOutput) => {
    if ("item" in target) {
      if (target.item.type === "qa") await upsertQa.mutateAsync({ id: target.item.id, question, answer });
      else await upsertChunk.mutateAsync({ id: target.item.id, content: answer });
    } else if (target.type === "qa") await insertQa.mutateAsync({ group_id: target.groupId, question, answer });
    else await upsertChunk.mutateAsync({ group_id: target.groupId, content: answer });
  };
  return { save, pending: insertQa.isPending || upsertQa.isPending || upsertChunk.isPending };
}

export interface KnowledgeItemFormProps {
  target: KnowledgeItemTarget;
  /** After a save, and on cancel. */
  onDone(): void;
  /** "dialog": the buttons sit in the dialog's footer; "inline": below the inputs. */
  layout: "dialog" | "inline";
}

export function KnowledgeItemForm({ target, onDone, layout }: KnowledgeItemFormProps) {
  const { t } = useTranslation();
  const type: KnowledgeType = "item" in target ? (target.item.type === "qa" ? "qa" : "document") : target.type;
  const initial = "item" in target ? target.item : undefined;
  const texts = useMemo(
    () => ({
      qaRequired: t("knowledge.detail.qaRequired"),
      documentRequired: t("knowledge.detail.documentRequired"),
      entryTooLong: t("knowledge.detail.entryTooLong", { max: defaultKnowledgeCharLimit }),
    }),
    [t],
  );
  const schema = useMemo(() => knowledgeItemSchema(type, texts), [type, texts]);
  const form = useForm<ItemValues, unknown, ItemOutput>({
    resolver: zodResolver(schema),
    defaultValues: { question: initial?.title ?? "", answer: initial?.body ?? "" },
  });
  const { save, pending } = useSaveKnowledgeItem(target);
  const submit = form.handleSubmit(async (values) => {
    try {
      await save(values);
      onDone();
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.unknownError"));
    }
  });

  const textField = (name: "question" | "answer", label: string, rows: number) => (
    <FormField
      control={form.control}
      name={name}
      render={({ field }) => (
        <FormItem className="gap-1">
          <FormLabel>{label}</FormLabel>
          <FormControl>
            <Textarea rows={rows} {...field} onChange={(e) => field.onChange(cutToChars(e.target.value))} />
          </FormControl>
          <p className="text-right text-xs text-muted-foreground">
            {charCount(field.value)}/{defaultKnowledgeCharLimit}
          </p>
          <FormMessage />
        </FormItem>
      )}
    />
  );
  const buttons: ReactNode = (
    <>
      <Button type="button" variant="outline" onClick={onDone}>
        {t("common.cancel")}
      </Button>
      <FormSubmitButton pending={pending}>{t("common.save")}</FormSubmitButton>
    </>
  );

  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="space-y-3" data-slot="knowledge-item-form" noValidate>
        {type === "qa" && textField("question", t("knowledge.detail.questionLabel"), 2)}
        {textField("answer", type === "qa" ? t("knowledge.detail.answerLabel") : t("knowledge.detail.contentLabel"), 4)}
        <p className="text-xs text-muted-foreground">
          {type === "qa" ? t("knowledge.detail.lengthWarning") : t("knowledge.detail.documentLengthWarning", { limit: defaultKnowledgeCharLimit })}
        </p>
        {layout === "dialog" ? <DialogFooter>{buttons}</DialogFooter> : <div className="flex justify-end gap-2">{buttons}</div>}
      </form>
    </Form>
  );
}
