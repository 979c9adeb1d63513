/**
 * The form that creates a preparation guide: one of the user's resumes and
 * an optional job description of at most 800 characters (a longer paste
 * keeps its first 800). A created guide opens its page.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { Lightbulb, Loader2, Plus } from "lucide-react";
import { useMemo, type ClipboardEvent } from "react";
import { useForm } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import { Button, Form, FormControl, FormField, FormItem, FormLabel, FormMessage, FormSelect, FormSubmitButton, noChoice, Textarea } from "@/components/ui";
import { createdGuideId, useCreatePrediction, type ResumeEntry } from "@/services/api-endpoint-hooks";
import { cutText, predictionJobDescriptionLimit } from "./prediction-rules";

function serviceMessage(error: unknown): string | undefined {
  const data = (error as { response?: { data?: { message?: unknown } } } | null)?.response?.data;
  if (typeof data?.message === "string" && data.message) return data.message;
  return error instanceof Error && error.message ? error.message : undefined;
}

/** The text of the field after a paste at the selection, cut to the limit. */
function pastedText(event: ClipboardEvent<HTMLTextAreaElement>): string {
  const area = event.currentTarget;
  const pasted = event.clipboardData.getData("text");
  return cutText(area.value.slice(0, area.selectionStart) + pasted + area.value.slice(area.selectionEnd), predictionJobDescriptionLimit);
}

export interface GuideCreateFormProps {
  resumes: readonly ResumeEntry[];
  /** While the resume list loads, nothing can be chosen or sent. */
  resumesLoading: boolean;
  onCreated(id: number | null): void;
  onCreateResume(): void;
}

export function GuideCreateForm({ resumes, resumesLoading, onCreated, onCreateResume }: GuideCreateFormProps) {
  const { t } = useTranslation();
  const schema = useMemo(
    () =>
      z.object({
        resume_id: z.string().min(1, t("interfaceText.selectResumeFirst")),
        job_desc: z.string().max(predictionJobDescriptionLimit),
      }),
    [t],
  );
  const form = useForm<z.infer<typeof schema>>({ resolver: zodResolver(schema), defaultValues: { resume_id: noChoice, job_desc: "" } });
  const chosen = form.watch("resume_id");
  const resumeId = resumes.some((r) => String(r.id) === chosen) ? Number(chosen) : undefined;
  const create = useCreatePrediction(resumeId);
  const jobDescription = form.watch("job_desc");
  const noResumes = !resumesLoading && resumes.length === 0;

  const submit = form.handleSubmit(async ({ job_desc }) => {
    const jd = job_desc.trim();
    try {
      const reply = await create.mutateAsync(jd ? { jd } : {});
      form.setValue("job_desc", "");
      toast.success(t("interfaceText.prepStarted"));
      onCreated(createdGuideId(reply));
    } catch (error) {
      toast.error(serviceMessage(error) ?? t("interfaceText.prepStartFailed"));
    }
  });

  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="grid gap-4 md:grid-cols-2" data-slot="prediction-create-form" noValidate>
        <FormField
          control={form.control}
          name="resume_id"
          render={({ field }) => (
            <FormItem className="flex flex-col gap-2">
              <FormLabel>{t("interfaceText.chooseResume")}</FormLabel>
              <FormSelect
                value={resumeId === undefined ? noChoice : field.value}
                onChange={field.onChange}
                none={t("interfaceText.resumePlaceholder")}
                choices={resumes.map((r) => ({ value: String(r.id), label: r.name }))}
                disabled={resumesLoading || resumes.length === 0}
              />
              <FormMessage />
              <div className="flex flex-wrap gap-2">
                <FormSubmitButton disabled={resumesLoading || resumes.length === 0} pending={create.isPending}>
                  {create.isPending ? <Loader2 className="animate-spin" /> : <Lightbulb />}
                  {t("interfaceText.createPrep")}
                </FormSubmitButton>
                {noResumes && (
                  <Button type="button" variant="outline" onClick={onCreateResume}>
                    <Plus />
                    {t("interfaceText.createResumeFirst")}
                  </Button>
                )}
              </div>
            </FormItem>
          )}
        />
        <FormField
          control={form.control}
          name="job_desc"
          render={({ field }) => (
            <FormItem className="flex flex-col gap-2">
              <div className="flex items-center justify-between">
                <FormLabel>{t("interfaceText.optionalJobDescription")}</FormLabel>
                <span className="text-xs text-muted-foreground" data-slot="prediction-jd-counter">
                  {jobDescription.length}/{predictionJobDescriptionLimit}
                </span>
              </div>
              <FormControl>
                <Textarea
                  rows={5}
                  {...field}
                  placeholder={t("interfaceText.jobDescriptionPlaceholder")}
                  onPaste={(e) => {
                    e.preventDefault();
                    field.onChange(pastedText(e));
                  }}
                  onChange={(e) => {
                    if (e.target.value.length <= predictionJobDescriptionLimit) field.onChange(e.target.value);
                  }}
                />
              </FormControl>
            </FormItem>
          )}
        />
      </form>
    </Form>
  );
}
