import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import {
  Button,
  Collapsible,
  CollapsibleContent,
  CollapsibleTrigger,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Form,
  FormControl,
  FormDescription,
  FormField,
  FormItem,
  FormLabel,
  FormSubmitButton,
  Input,
  Textarea,
  useModals,
} from "@/components/ui";
import { JobPositionPicker } from "@/features/positions/job-position-picker";
import { useCreateCopilotRecord } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { InterviewType } from "@/services/service-enums";
import { sessionHref } from "./session-route";


const writtenTestSchema = z.object({
  company: z.string().trim().min(1),
  position: z.string().trim().min(1),
  style_prompt: z.string(),
});
type WrittenTestValues = z.infer<typeof writtenTestSchema>;

/** The start-written-test dialog. */
export function StartWrittenTestModal() {
  const { t } = useTranslation();
  const modals = useModals();
  const navigate = useRouterNavigate();
  const create = useCreateCopilotRecord();
  const form = useForm<WrittenTestValues>({ resolver: zodResolver(writtenTestSchema), defaultValues: { company: "", position: "", style_prompt: "" } });
  const submit = form.handleSubmit(async (values) => {
    if (create.isPending) return;
    try {
      const recordId = await create.mutateAsync({
        company: values.company.trim(),
        position: values.position.trim(),
        style_prompt: values.style_prompt,
        interview_type: InterviewType.InterviewTypeWrittenTest,
      });
      toast.success(t("writtenTest.startModal.createSuccess"));
      void navigate(sessionHref(recordId, { writtenTest: true }));
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("writtenTest.startModal.createFailed"));
    }
  });
  return (
    <Dialog open onOpenChange={(open) => !open && modals.close()}>
      <DialogContent data-slot="start-written-test-modal">
        <DialogHeader>
          <DialogTitle>{t("writtenTest.startModal.title")}</DialogTitle>
          <DialogDescription>{t("writtenTest.startModal.description")}</DialogDescription>
        </DialogHeader>
        <Form {...form}>
          <form className="space-y-3" onSubmit={(e) => void submit(e)}>
            <FormField
              control={form.control}
              name="company"
              render={({ field }) => (
                <FormItem className="gap-1">
                  <FormLabel>{t("interview.startModal.companyLabel")}</FormLabel>
                  <FormControl>
                    <Input {...field} placeholder={t("writtenTest.startModal.companyPlaceholder")} />
                  </FormControl>
                </FormItem>
              )}
            />
            <FormField
              control={form.control}
              name="position"
              render={({ field }) => (
                <FormItem className="gap-1">
                  <FormLabel>{t("interview.startModal.positionLabel")}</FormLabel>
                  <FormControl>
                    <JobPositionPicker value={field.value} placeholder={t("writtenTest.startModal.positionPlaceholder")} onChange={field.onChange} />
                  </FormControl>
                  <FormDescription className="text-xs">{t("writtenTest.startModal.positionDescription")}</FormDescription>
                </FormItem>
              )}
            />
            <Collapsible>
              <CollapsibleTrigger asChild>
                <Button type="button" variant="link" size="sm">{t("writtenTest.startModal.advancedSettings")}</Button>
              </CollapsibleTrigger>
              <CollapsibleContent>
                <FormField
                  control={form.control}
                  name="style_prompt"
                  render={({ field }) => (
                    <FormItem className="gap-1">
                      <FormLabel>{t("interview.startModal.stylePromptLabel")}</FormLabel>
                      <FormControl>
                        <Textarea {...field} />
                      </FormControl>
                    </FormItem>
                  )}
                />
              </CollapsibleContent>
            </Collapsible>
            <FormSubmitButton pending={create.isPending}>{t("writtenTest.startModal.confirm")}</FormSubmitButton>
          </form>
        </Form>
      </DialogContent>
    </Dialog>
  );
}
