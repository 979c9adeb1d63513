/**
 * The interview form of the start dialog and of the /interview/start page:
 * company, position, recognition language and the advanced settings; it
 * creates the record and hands its id back.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import { useForm, type ControllerRenderProps, type FieldPath } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { z } from "@/lib/schema";
import {
  Button,
  Collapsible,
  CollapsibleContent,
  CollapsibleTrigger,
  Form,
  FormControl,
  FormDescription,
  FormField,
  FormItem,
  FormLabel,
  FormMessage,
  FormSelect,
  FormSubmitButton,
  Input,
  noChoice,
  Textarea,
} from "@/components/ui";
import { itemCountOf, knowledgeTypeOf } from "@/features/knowledge/knowledge-rules";
import { JobPositionPicker } from "@/features/positions/job-position-picker";
import { displayErrorMessage } from "@/services/error-messages";
import { InterviewType } from "@/services/service-enums";
import { RecognitionLanguageLabel } from "./recognition-language-label";
import { builtInRecognitionLanguages, defaultLanguageName, toRecognitionLanguageOptions } from "./recognition-languages";
import {
  getCopilotLanguages,
  getCopilotLanguagesQueryKey,
  getResumeList,
  getResumeListQueryKey,
  useCreateCopilotRecord,
  useHotwordGroups,
  useKnowledgeGroups,
  type InterviewCreateBody,
} from "@/services/api-endpoint-hooks";
import { TranslationCapabilityError, translationErrorKeys, withTranslationCapability } from "./translation-capability";
import { TranslationLanguageFields } from "./translation-language-fields";

export interface StartInterviewFormProps {
  /** "dialog": cancel button and abort on close; "page": no cancel, sign-in on submit when signed out. */
  variant: "dialog" | "page";
  listsEnabled: boolean;
  initialResumeId?: number;
  confirmLabel?: string;
  onCreated(recordId: number): void;
  onNavigate(path: "/resume" | "/knowledge" | "/hotwords"): void;
  onCancel?(): void;
  onCreatingChange?(creating: boolean): void;
  /** The page form: returns false (and asks for sign-in) when the user is signed out. */
  beforeSubmit?(): boolean;
  /** Aborted when the dialog closes or unmounts. */
  signal?: AbortSignal;
}

/** The choice of a list entry that leads to the page where new entries are made. */
const createNew = "new";

/**
 * The form's values. Lists hold the chosen id as text ("" when none); the
 * translation languages are "" when off, as the service takes them.
 */
const startInterviewSchema = z.object({
  company: z.string().trim().min(1),
  position: z.string().trim().min(1),
  language_name: z.string().trim().min(1),
  resume_id: z.string(),
  knowledge_group_id: z.string(),
  hotword_group_id: z.string(),
  job_desc: z.string().trim(),
  style_prompt: z.string(),
  question_translation_language: z.string(),
  answer_translation_language: z.string(),
});
export type StartInterviewValues = z.infer<typeof startInterviewSchema>;

/** The create body of the form's values: lists only when chosen, the job description only when not blank. */
export function interviewCreateBody(values: StartInterviewValues): InterviewCreateBody {
  const body: InterviewCreateBody = {
    company: values.company.trim(),
    position: values.position.trim(),
    language_name: values.language_name,
    style_prompt: values.style_prompt,
    question_translation_language: values.question_translation_language,
    answer_translation_language: values.answer_translation_language,
    interview_type: InterviewType.InterviewTypeInterview,
  };
  if (values.resume_id !== "") body.resume_id = Number(values.resume_id);
  if (values.knowledge_group_id !== "") body.knowledge_group_id = Number(values.knowledge_group_id);
  if (values.hotword_group_id !== "") body.hotword_group_id = Number(values.hotword_group_id);
  if (values.job_desc.trim()) body.job_desc = values.job_desc.trim();
  return body;
}

export function StartInterviewForm(props: StartInterviewFormProps) {
  const { t, i18n } = useTranslation();
  const chinese = i18n.language.startsWith("zh");
  const form = useForm<StartInterviewValues>({
    resolver: zodResolver(startInterviewSchema),
    defaultValues: {
      company: "",
      position: "",
      language_name: defaultLanguageName,
      // The address's resume is chosen only once the list shows it is the user's (below).
      resume_id: noChoice,
      knowledge_group_id: noChoice,
      hotword_group_id: noChoice,
      job_desc: "",
      style_prompt: "",
      question_translation_language: noChoice,
      answer_translation_language: noChoice,
    },
  });
  const create = useCreateCopilotRecord();
  const creating = create.isPending;
  const onCreatingChange = useRef(props.onCreatingChange);
  onCreatingChange.current = props.onCreatingChange;
  useEffect(() => onCreatingChange.current?.(creating), [creating]);

  const languages = useQuery({ queryKey: getCopilotLanguagesQueryKey(), queryFn: ({ signal }) => getCopilotLanguages(signal), enabled: props.listsEnabled });
  const resumes = useQuery({ queryKey: getResumeListQueryKey(), queryFn: ({ signal }) => getResumeList(signal), enabled: props.listsEnabled });
  const knowledge = useKnowledgeGroups(props.listsEnabled);

  // Preselects the given resume once, when the user's list holds it and nothing was chosen
  // meanwhile: an id from the address that is not the user's (deleted, another account's,
  // made up) leaves the choice at none instead of being sent with the record.
  const initialResumeId = props.initialResumeId;
  const preselected = useRef(false);
  useEffect(() => {
    if (preselected.current || initialResumeId === undefined || !resumes.data) return;
    preselected.current = true;
    if (resumes.data.some((r) => r.id === initialResumeId) && form.getValues("resume_id") === noChoice) {
      form.setValue("resume_id", String(initialResumeId));
    }
  }, [resumes.data, initialResumeId, form]);
  const hotwords = useHotwordGroups("", props.listsEnabled);

  const options = useMemo(() => toRecognitionLanguageOptions(languages.data ?? builtInRecognitionLanguages, i18n.language), [languages.data, i18n.language]);

  const [company, position, languageName] = form.watch(["company", "position", "language_name"]);
  const required = [
    { label: t("interview.startModal.companyLabel"), done: company.trim() !== "" },
    { label: t("interview.startModal.positionLabel"), done: position.trim() !== "" },
    { label: t("interview.startModal.languageLabel"), done: languageName.trim() !== "" },
  ];
  const completed = required.filter((r) => r.done).length;
  const valid = completed === required.length;
  const missing = required.filter((r) => !r.done).map((r) => r.label);
  const hint = valid
    ? t("interview.startModal.readyHint")
    : t("interview.startModal.missingHint", { fields: missing.length ? missing.join(chinese ? "、" : ", ") : t("interview.startModal.requiredFallback") });

  const submit = form.handleSubmit(async (values) => {
    if (creating) return;
    if (props.beforeSubmit && !props.beforeSubmit()) return;
    if (!options.some((o) => o.name === values.language_name)) {
      form.setError("language_name", { message: t("interview.startModal.languageUnavailable") });
      return;
    }
    const signal = props.signal ?? new AbortController().signal;
    try {
      const recordId = await withTranslationCapability(interviewCreateBody(values), (body) => create.mutateAsync(body), signal);
      if (signal.aborted || recordId === undefined) return;
      props.onCreated(recordId);
    } catch (error) {
      if (signal.aborted) return;
      if (error instanceof TranslationCapabilityError) toast.error(t(translationErrorKeys[error.reason]));
      else toast.error(displayErrorMessage(error) ?? t("interview.startModal.createFailed"));
    }
  });

  /** One field: its label, the control, and its description (or its error in place of it). */
  const field = <N extends FieldPath<StartInterviewValues>>(
    name: N,
    label: string,
    description: string,
    control: (field: ControllerRenderProps<StartInterviewValues, N>) => ReactNode,
  ) => (
    <FormField
      control={form.control}
      name={name}
      render={({ field: props, fieldState }) => (
        <FormItem className="gap-1">
          <FormLabel>{label}</FormLabel>
          {control(props)}
          {fieldState.error ? <FormMessage className="text-xs" /> : <FormDescription className="text-xs">{description}</FormDescription>}
        </FormItem>
      )}
    />
  );

  /** A list choice whose "create new" entry leads to that list's page instead of being chosen. */
  const listChange = (onChange: (value: string) => void, page: "/resume" | "/knowledge" | "/hotwords") => (value: string) => {
    if (value === createNew) props.onNavigate(page);
    else onChange(value);
  };

  return (
    <Form {...form}>
      <form onSubmit={(e) => void submit(e)} className="space-y-3" data-slot="start-interview-form">
        {field("company", t("interview.startModal.companyLabel"), t("interview.startModal.companyDescription"), (f) => (
          <FormControl>
            <Input {...f} placeholder={t("interview.startModal.companyPlaceholder")} />
          </FormControl>
        ))}
        {field("position", t("interview.startModal.positionLabel"), t("interview.startModal.positionDescription"), (f) => (
          <FormControl>
            <JobPositionPicker value={f.value} placeholder={t("interview.startModal.positionPlaceholder")} onChange={f.onChange} />
          </FormControl>
        ))}
        {field("language_name", t("interview.startModal.languageLabel"), t("interview.startModal.languageDescription"), (f) => (
          <FormSelect value={f.value} onChange={f.onChange} choices={options.map((o) => ({ value: o.name, label: <RecognitionLanguageLabel code={o.code} label={o.label} /> }))} />
        ))}
        <Collapsible>
          <CollapsibleTrigger asChild>
            <Button type="button" variant="link" size="sm">{t("interview.startModal.advancedSettings")}</Button>
          </CollapsibleTrigger>
          <CollapsibleContent className="space-y-3">
            {field("resume_id", t("interview.startModal.resumeLabel"), t("interview.startModal.resumeDescription"), (f) => (
              <FormSelect
                value={f.value}
                onChange={listChange(f.onChange, "/resume")}
                none={resumes.isLoading ? t("interview.startModal.resumeLoading") : t("interview.startModal.resumeNone")}
                choices={[
                  ...(resumes.data ?? []).map((r) => ({ value: String(r.id), label: r.name })),
                  { value: createNew, label: t("interview.startModal.resumeCreateNew") },
                ]}
              />
            ))}
            {field("knowledge_group_id", t("interview.startModal.knowledgeLabel"), t("interview.startModal.knowledgeDescription"), (f) => (
              <FormSelect
                value={f.value}
                onChange={listChange(f.onChange, "/knowledge")}
                none={t("interview.startModal.knowledgeNone")}
                choices={[
                  ...(knowledge.data ?? []).map((g) => ({
                    value: String(g.id),
                    label: `${g.group_name} · ${knowledgeTypeOf(g.knowledge_type) === "qa" ? t("interview.startModal.knowledgeQaCount", { count: itemCountOf(g) }) : t("interview.startModal.knowledgeDocumentCount", { count: itemCountOf(g) })}`,
                  })),
                  { value: createNew, label: t("interview.startModal.knowledgeCreateNew") },
                ]}
              />
            ))}
            {field("hotword_group_id", t("interview.startModal.hotwordLibraryLabel"), t("interview.startModal.hotwordLibraryDescription"), (f) => (
              <FormSelect
                value={f.value}
                onChange={listChange(f.onChange, "/hotwords")}
                none={t("interview.startModal.hotwordLibraryNone")}
                choices={[
                  ...(hotwords.data ?? []).map((g) => ({ value: String(g.id), label: `${g.group_name} · ${t("interview.startModal.hotwordLibraryCount", { count: g.word_count ?? 0 })}` })),
                  { value: createNew, label: t("interview.startModal.hotwordLibraryCreateNew") },
                ]}
              />
            ))}
            {field("job_desc", t("interview.startModal.jobDescriptionLabel"), t("interview.startModal.jobDescriptionDescription"), (f) => (
              <FormControl>
                <Textarea {...f} />
              </FormControl>
            ))}
            {field("style_prompt", t("interview.startModal.stylePromptLabel"), t("interview.startModal.stylePromptDescription"), (f) => (
              <FormControl>
                <Textarea {...f} />
              </FormControl>
            ))}
            <TranslationLanguageFields disabled={creating} />
          </CollapsibleContent>
        </Collapsible>
        <div className="flex flex-wrap items-center justify-between gap-2 border-t pt-3">
          <div className="text-xs text-muted-foreground">
            <span data-slot="required-progress">{t("interview.startModal.requiredProgress", { completed, total: 3 })}</span> · <span>{hint}</span>
          </div>
          <div className="flex gap-2">
            {props.variant === "dialog" && (
              <Button type="button" variant="outline" disabled={creating} onClick={() => props.onCancel?.()}>{t("common.cancel")}</Button>
            )}
            <FormSubmitButton disabled={!valid} pending={creating}>
              {creating ? t("interview.startModal.creating") : (props.confirmLabel ?? t("interview.startModal.confirm"))}
            </FormSubmitButton>
          </div>
        </div>
      </form>
    </Form>
  );
}
