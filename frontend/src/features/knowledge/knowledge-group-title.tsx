/**
 * A knowledge group's name with the pencil that renames it in place: Enter
 * or the tick saves, Escape or the cross cancels; an unchanged name closes
 * without a request.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { Check, Pencil, X } from "lucide-react";
import { useState } from "react";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import { Button, Form, FormControl, FormField, FormItem, Input } from "@/components/ui";
import { useUpsertKnowledgeGroup } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

const renameSchema = z.object({ group_name: z.string().trim().min(1) });
type RenameValues = z.input<typeof renameSchema>;
type RenameOutput = z.output<typeof renameSchema>;

export function KnowledgeGroupTitle({ id, name }: { id: number; name: string }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  if (!editing)
    return (
      <div className="flex items-center gap-2">
        <h1 className="truncate text-2xl font-semibold tracking-tight">{name}</h1>
        <Button variant="ghost" size="icon" aria-label={t("knowledge.detail.rename")} onClick={() => setEditing(true)}>
          <Pencil />
        </Button>
      </div>
    );
  return <RenameForm id={id} name={name} onDone={() => setEditing(false)} />;
}

function RenameForm({ id, name, onDone }: { id: number; name: string; onDone(): void }) {
  const { t } = useTranslation();
  const upsert = useUpsertKnowledgeGroup();
  const form = useForm<RenameValues, unknown, RenameOutput>({ resolver: zodResolver(renameSchema), defaultValues: { group_name: name } });
  const value = form.watch("group_name");
  const submit = form.handleSubmit(async ({ group_name }) => {
    if (group_name === name) return onDone();
    try {
      await upsert.mutateAsync({ id, group_name });
      onDone();
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.unknownError"));
    }
  });
  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="flex items-center gap-2" data-slot="knowledge-group-rename">
        <FormField
          control={form.control}
          name="group_name"
          render={({ field }) => (
            <FormItem className="flex-1">
              <FormControl>
                <Input
                  {...field}
                  aria-label={t("knowledge.detail.rename")}
                  autoFocus
                  onFocus={(e) => e.currentTarget.select()}
                  onKeyDown={(e) => {
                    if (e.key === "Escape") onDone();
                  }}
                />
              </FormControl>
            </FormItem>
          )}
        />
        <Button type="submit" size="icon" aria-label={t("common.save")} disabled={!value.trim() || upsert.isPending}>
          <Check />
        </Button>
        <Button type="button" size="icon" variant="ghost" aria-label={t("common.cancel")} onClick={onDone}>
          <X />
        </Button>
      </form>
    </Form>
  );
}
