/**
 * The form that creates a knowledge group: the name (with three preset
 * names) and the type, fixed once the group exists. Used by the dialog of the
 * list page and by the narrow-screen page /knowledge/create.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import { Button, Form, FormControl, FormDescription, FormField, FormItem, FormLabel, FormMessage, FormSubmitButton, Input, mergeClassNames, RadioGroup, RadioGroupItem } from "@/components/ui";
import { useUpsertKnowledgeGroup, type KnowledgeType } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

const schema = z.object({
  group_name: z.string().refine((v) => v.trim() !== ""),
  knowledge_type: z.enum(["qa", "document"]),
});
type Values = z.infer<typeof schema>;



export function KnowledgeGroupForm(props: { onCreated(id: number): void; onCancel?(): void }) {
  const { t } = useTranslation();
  const upsert = useUpsertKnowledgeGroup();
  const form = useForm<Values>({ resolver: zodResolver(schema), defaultValues: { group_name: "", knowledge_type: "qa" } });
  const name = form.watch("group_name");
  const submit = form.handleSubmit(async (values) => {
    try {
      const reply = await upsert.mutateAsync({ id: 0, group_name: values.group_name.trim(), knowledge_type: values.knowledge_type });
      props.onCreated(reply.id);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.unknownError"));
    }
  });
  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="space-y-4" data-slot="knowledge-group-form">
        <FormField
          control={form.control}
          name="group_name"
          render={({ field }) => (
            <FormItem>
              <FormLabel>{t("knowledge.dialog.nameLabel")}</FormLabel>
              <FormControl>
                <Input {...field} placeholder={t("knowledge.dialog.namePlaceholder")} autoFocus />
              </FormControl>
              <div className="flex flex-wrap gap-2">
                {[t("knowledge.dialog.presets.technical"), t("knowledge.dialog.presets.product"), t("knowledge.dialog.presets.campus")].map((preset) => (
                  <Button key={preset} type="button" variant="outline" size="sm" onClick={() => form.setValue("group_name", preset, { shouldValidate: true })}>
                    {preset}
                  </Button>
                ))}
              </div>
              <FormMessage />
            </FormItem>
          )}
        />
        <FormField
          control={form.control}
          name="knowledge_type"
          render={({ field }) => (
            <FormItem>
              <FormLabel>{t("knowledge.dialog.typeLabel")}</FormLabel>
              <RadioGroup aria-label={t("knowledge.dialog.typeLabel")} className="grid grid-cols-2 gap-2" value={field.value} onValueChange={field.onChange}>
                {(["qa", "document"] as KnowledgeType[]).map((type) => (
                  <RadioGroupItem
                    key={type}
                    value={type}
                    className={mergeClassNames("rounded-lg border p-3 text-left text-sm", field.value === type && "border-primary bg-primary/5")}
                  >
                    <span className="block font-medium">{(type === "qa" ? t("knowledge.types.qa") : t("knowledge.types.document"))}</span>
                    <span className="block text-xs text-muted-foreground">{(type === "qa" ? t("knowledge.dialog.qaDescription") : t("knowledge.dialog.documentDescription"))}</span>
                  </RadioGroupItem>
                ))}
              </RadioGroup>
              <FormDescription>{t("knowledge.dialog.typeFixed")}</FormDescription>
            </FormItem>
          )}
        />
        <div className="flex justify-end gap-2">
          {props.onCancel && (
            <Button type="button" variant="outline" onClick={props.onCancel}>
              {t("common.cancel")}
            </Button>
          )}
          <FormSubmitButton disabled={name.trim() === ""} pending={upsert.isPending}>
            {upsert.isPending ? t("knowledge.dialog.creating") : t("knowledge.dialog.create")}
          </FormSubmitButton>
        </div>
      </form>
    </Form>
  );
}
