/**
 * The interview form of the start dialog and of the /interview/start page:
 * company, position, recognition language and the advanced settings; it
 * creates the record and hands its id back.
 */
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, Collapsible, CollapsibleContent, CollapsibleTrigger, Input, Label, Textarea } from "@/components/ui";
import { itemCountOf, knowledgeTypeOf } from "@/features/knowledge/knowledge-rules";
import { JobPositionPicker } from "@/features/positions/job-position-picker";
import { displayErrorMessage } from "@/services/error-messages";
import {
  builtInRecognitionLanguages,
  defaultLanguageName,
  toRecognitionLanguageOptions,
} from "./recognition-languages";
import {
  createCopilotRecord,
  getCopilotLanguages,
  getCopilotLanguagesQueryKey,
  getResumeList,
  getResumeListQueryKey,
  useHotwordGroups,
  useKnowledgeGroups,
  type InterviewCreateBody,
} from "@/services/api-endpoint-hooks";
import {
  noTranslation,
  TranslationCapabilityError,
  translationErrorKeys,
  withTranslationCapability,
  type TranslationLanguageSettings,
} from "./translation-capability";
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

const selectClass = "h-9 w-full rounded-md border border-input bg-transparent px-2 text-sm";

export function StartInterviewForm(props: StartInterviewFormProps) {
  const { t, i18n } = useTranslation();
  const chinese = i18n.language.startsWith("zh");
  const [company, setCompany] = useState("");
  const [position, setPosition] = useState("");
  const [languageName, setLanguageName] = useState(defaultLanguageName);
  const [resumeId, setResumeId] = useState<number | undefined>(props.initialResumeId);
  const [knowledgeId, setKnowledgeId] = useState<number | undefined>();
  const [hotwordId, setHotwordId] = useState<number | undefined>();
  const [jobDesc, setJobDesc] = useState("");
  const [stylePrompt, setStylePrompt] = useState("");
  const [translation, setTranslation] = useState<TranslationLanguageSettings>(noTranslation);
  const [languageError, setLanguageError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const onCreatingChange = useRef(props.onCreatingChange);
  onCreatingChange.current = props.onCreatingChange;
  useEffect(() => onCreatingChange.current?.(creating), [creating]);

  const languages = useQuery({ queryKey: getCopilotLanguagesQueryKey(), queryFn: ({ signal }) => getCopilotLanguages(signal), enabled: props.listsEnabled });
  const resumes = useQuery({ queryKey: getResumeListQueryKey(), queryFn: ({ signal }) => getResumeList(signal), enabled: props.listsEnabled });
  const knowledge = useKnowledgeGroups(props.listsEnabled);
  const hotwords = useHotwordGroups("", props.listsEnabled);

  const options = useMemo(() => toRecognitionLanguageOptions(languages.data ?? builtInRecognitionLanguages, i18n.language), [languages.data, i18n.language]);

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

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!valid || submitting || creating) return;
    if (props.beforeSubmit && !props.beforeSubmit()) return;
    if (!options.some((o) => o.name === languageName)) {
      setLanguageError(t("interview.startModal.languageUnavailable"));
      return;
    }
    setLanguageError(null);
    const body: InterviewCreateBody = {
      company: company.trim(),
      position: position.trim(),
      language_name: languageName,
      style_prompt: stylePrompt,
      question_translation_language: translation.question_translation_language,
      answer_translation_language: translation.answer_translation_language,
      interview_type: 1,
    };
    if (resumeId !== undefined) body.resume_id = resumeId;
    if (knowledgeId !== undefined) body.knowledge_group_id = knowledgeId;
    if (hotwordId !== undefined) body.hotword_group_id = hotwordId;
    if (jobDesc.trim()) body.job_desc = jobDesc.trim();
    const signal = props.signal ?? new AbortController().signal;
    setSubmitting(true);
    try {
      const recordId = await withTranslationCapability(
        body,
        (b) => {
          setCreating(true);
          return createCopilotRecord(b);
        },
        signal,
      );
      if (signal.aborted || recordId === undefined) return;
      props.onCreated(recordId);
    } catch (error) {
      if (signal.aborted) return;
      if (error instanceof TranslationCapabilityError) toast.error(t(translationErrorKeys[error.reason]));
      else toast.error(displayErrorMessage(error) ?? t("interview.startModal.createFailed"));
    } finally {
      setCreating(false);
      setSubmitting(false);
    }
  };

  const selectValue = (value: number | undefined) => (value === undefined ? "" : String(value));
  const field = (id: string, label: string, description: string, control: React.ReactNode, error?: string | null) => (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      {control}
      <p className="text-xs text-muted-foreground">{error ?? description}</p>
    </div>
  );

  return (
    <form onSubmit={(e) => void submit(e)} className="space-y-3" data-slot="start-interview-form">
      {field("start-company", t("interview.startModal.companyLabel"), t("interview.startModal.companyDescription"),
        <Input id="start-company" value={company} placeholder={t("interview.startModal.companyPlaceholder")} onChange={(e) => setCompany(e.target.value)} />)}
      {field("start-position", t("interview.startModal.positionLabel"), t("interview.startModal.positionDescription"),
        <JobPositionPicker id="start-position" value={position} placeholder={t("interview.startModal.positionPlaceholder")} onChange={setPosition} />)}
      {field("start-language", t("interview.startModal.languageLabel"), t("interview.startModal.languageDescription"),
        <select id="start-language" className={selectClass} value={languageName} onChange={(e) => setLanguageName(e.target.value)}>
          {options.map((o) => (
            <option key={o.code} value={o.name} data-code={o.code}>{o.label}</option>
          ))}
        </select>, languageError)}
      <Collapsible>
        <CollapsibleTrigger asChild>
          <Button type="button" variant="link" size="sm">{t("interview.startModal.advancedSettings")}</Button>
        </CollapsibleTrigger>
        <CollapsibleContent className="space-y-3">
          {field("start-resume", t("interview.startModal.resumeLabel"), t("interview.startModal.resumeDescription"),
            <select id="start-resume" className={selectClass} value={selectValue(resumeId)} onChange={(e) => {
              if (e.target.value === "new") return props.onNavigate("/resume");
              setResumeId(e.target.value ? Number(e.target.value) : undefined);
            }}>
              {resumes.isLoading ? <option value="">{t("interview.startModal.resumeLoading")}</option> : <option value="">{t("interview.startModal.resumeNone")}</option>}
              {(resumes.data ?? []).map((r) => <option key={r.id} value={r.id}>{r.name}</option>)}
              <option value="new">{t("interview.startModal.resumeCreateNew")}</option>
            </select>)}
          {field("start-knowledge", t("interview.startModal.knowledgeLabel"), t("interview.startModal.knowledgeDescription"),
            <select id="start-knowledge" className={selectClass} value={selectValue(knowledgeId)} onChange={(e) => {
              if (e.target.value === "new") return props.onNavigate("/knowledge");
              setKnowledgeId(e.target.value ? Number(e.target.value) : undefined);
            }}>
              <option value="">{t("interview.startModal.knowledgeNone")}</option>
              {(knowledge.data ?? []).map((g) => (
                <option key={g.id} value={g.id}>
                  {g.group_name} · {knowledgeTypeOf(g.knowledge_type) === "qa" ? t("interview.startModal.knowledgeQaCount", { count: itemCountOf(g) }) : t("interview.startModal.knowledgeDocumentCount", { count: itemCountOf(g) })}
                </option>
              ))}
              <option value="new">{t("interview.startModal.knowledgeCreateNew")}</option>
            </select>)}
          {field("start-hotwords", t("interview.startModal.hotwordLibraryLabel"), t("interview.startModal.hotwordLibraryDescription"),
            <select id="start-hotwords" className={selectClass} value={selectValue(hotwordId)} onChange={(e) => {
              if (e.target.value === "new") return props.onNavigate("/hotwords");
              setHotwordId(e.target.value ? Number(e.target.value) : undefined);
            }}>
              <option value="">{t("interview.startModal.hotwordLibraryNone")}</option>
              {(hotwords.data ?? []).map((g) => (
                <option key={g.id} value={g.id}>{g.group_name} · {t("interview.startModal.hotwordLibraryCount", { count: g.word_count ?? 0 })}</option>
              ))}
              <option value="new">{t("interview.startModal.hotwordLibraryCreateNew")}</option>
            </select>)}
          {field("start-job-desc", t("interview.startModal.jobDescriptionLabel"), t("interview.startModal.jobDescriptionDescription"),
            <Textarea id="start-job-desc" value={jobDesc} onChange={(e) => setJobDesc(e.target.value)} />)}
          {field("start-style", t("interview.startModal.stylePromptLabel"), t("interview.startModal.stylePromptDescription"),
            <Textarea id="start-style" value={stylePrompt} onChange={(e) => setStylePrompt(e.target.value)} />)}
          <TranslationLanguageFields value={translation} onChange={setTranslation} disabled={creating} />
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
          <Button type="submit" disabled={submitting || creating || !valid}>
            {creating ? t("interview.startModal.creating") : (props.confirmLabel ?? t("interview.startModal.confirm"))}
          </Button>
        </div>
      </div>
    </form>
  );
}
