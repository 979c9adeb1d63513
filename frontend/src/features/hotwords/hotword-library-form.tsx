/**
 * The name form of a hot-word library: creates one (dialog of the list page,
 * narrow-screen page /hotwords/create) or renames one.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { useMemo } from "react";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import { Button, Form, FormControl, FormField, FormItem, FormLabel, FormMessage, FormSubmitButton, Input } from "@/components/ui";
import { useUpsertHotwordGroup } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { cutHotwordName, hotwordNameMaxLength, hotwordNameProblem } from "./hotword-text-rules";

type Values = { group_name: string };

export interface HotwordLibraryFormProps {
  /** Renames this library; without it the form creates one. */
  id?: number;
  initialName?: string;
  onSaved(id: number): void;
  onCancel?(): void;
}

export function HotwordLibraryForm(props: HotwordLibraryFormProps) {
  const { t } = useTranslation();
  const upsert = useUpsertHotwordGroup();
  const schema = useMemo(
    () =>
      z.object({
        group_name: z
          .string()
          .max(hotwordNameMaxLength)
          .superRefine((value, ctx) => {
            const problem = hotwordNameProblem(value);
            if (problem === "control") ctx.addIssue({ code: "custom", message: t("hotwords.dialog.nameControlChars") });
            else if (problem === "invisible") ctx.addIssue({ code: "custom", message: t("hotwords.dialog.nameInvisible") });
          }),
      }),
    [t],
  );
  const form = useForm<Values>({ resolver: zodResolver(schema), defaultValues: { group_name: props.initialName ?? "" } });
  const name = form.watch("group_name");
  const submit = form.handleSubmit(async ({ group_name }) => {
    try {
      const body = props.id ? { id: props.id, group_name: group_name.trim() } : { group_name: group_name.trim() };
      const reply = await upsert.mutateAsync(body);
      props.onSaved(reply?.id ?? props.id ?? 0);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("hotwords.dialog.actionFailed"));
    }
  });
  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="space-y-4" data-slot="hotword-library-form">
        <FormField
          control={form.control}
          name="group_name"
          render={({ field }) => (
            <FormItem>
              <FormLabel>{t("hotwords.dialog.nameLabel")}</FormLabel>
              <FormControl>
                {/* Cut here, by whole characters: the input's own maxLength counts UTF-16 units and can keep half of an emoji. */}
                <Input {...field} onChange={(e) => field.onChange(cutHotwordName(e.target.value))} placeholder={t("hotwords.dialog.namePlaceholder")} autoFocus />
              </FormControl>
              <FormMessage />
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
            {props.id ? t("common.save") : t("hotwords.dialog.create")}
          </FormSubmitButton>
        </div>
      </form>
    </Form>
  );
}

