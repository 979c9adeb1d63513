/**
 * The fields of a resume draft: name, education entries and the two
 * experience lists, as fields of the surrounding react-hook-form form
 * (`useResumeForm`). The editor and the import review share them; the
 * editor asks before removing an entry, offers the seven degrees and refuses
 * any text over the limit, the review removes at once, takes any degree text
 * and lets an entry that is already too long be shortened.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { Plus, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useFieldArray, useForm, useFormContext, useWatch, type SubmitErrorHandler } from "react-hook-form";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import { isRecord } from "@/lib/is-record";
import { z } from "@/lib/schema";
import {
  Button,
  FormControl,
  FormField,
  FormItem,
  FormLabel,
  FormMessage,
  Input,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Textarea,
  mergeClassNames,
} from "@/components/ui";
import {
  acceptsTextChange,
  codePointLength,
  degreeOptions,
  newEducation,
  prepareResumeSave,
  resumeEducationLimit,
  resumeEntryCharLimit,
  resumeEntryCountLimit,
  withinEntryLimit,
  type ResumeSaveProblem,
} from "./resume-rules";
import type { Resume, ResumeSaveBody } from "@/services/api-endpoint-hooks/resume-record";

export type ResumeFieldsMode = "editor" | "import";

type ExperienceKind = "work_experience" | "project_experience";

interface PendingRemoval {
  kind: "education" | ExperienceKind;
  index: number;
}

/**
 * The save checks of a draft as a schema: its output is the body to post
 * (`prepareResumeSave`; the editor keeps the name as typed, the review trims
 * it). A missing name is an error of the name field, any other problem one
 * of the whole form (`root`).
 */
export function resumeSaveSchema(mode: ResumeFieldsMode, problemText: (problem: ResumeSaveProblem) => string) {
  return z
    .custom<Resume>((value) => isRecord(value))
    .transform((draft, context): ResumeSaveBody => {
      const prepared = prepareResumeSave(draft, { trimName: mode === "import" });
      if (prepared.ok) return prepared.body;
      context.addIssue({ code: "custom", path: prepared.problem === "nameRequired" ? ["name"] : ["root"], message: problemText(prepared.problem) });
      return z.NEVER;
    });
}

/** The form of a resume draft, checked by `resumeSaveSchema`; `onInvalid` toasts a problem of the whole form. */
export function useResumeForm(mode: ResumeFieldsMode, initial: Resume) {
  const { t } = useTranslation();
  const schema = useMemo(() => resumeSaveSchema(mode, (problem) => saveProblemText(t as never, problem)), [mode, t]);
  const form = useForm<Resume, unknown, ResumeSaveBody>({ resolver: zodResolver(schema), defaultValues: initial });
  const onInvalid: SubmitErrorHandler<Resume> = (errors) => {
    const root = (errors as { root?: { message?: string } }).root;
    if (root?.message) toast.error(root.message);
  };
  return { form, onInvalid };
}

export function ResumeFields({ mode, disabled = false }: { mode: ResumeFieldsMode; disabled?: boolean }) {
  const { t } = useTranslation();
  const form = useFormContext<Resume>();
  const education = useFieldArray({ control: form.control, name: "education" });
  const lists: Record<ExperienceKind, string[]> = {
    work_experience: useWatch({ control: form.control, name: "work_experience" }),
    project_experience: useWatch({ control: form.control, name: "project_experience" }),
  };
  const [pending, setPending] = useState<PendingRemoval | null>(null);
  const editor = mode === "editor";
  const degreeLabels: Record<(typeof degreeOptions)[number]["key"], string> = {
    junior: t("resume.edit.degreeOptions.junior"),
    vocational: t("resume.edit.degreeOptions.vocational"),
    high: t("resume.edit.degreeOptions.high"),
    college: t("resume.edit.degreeOptions.college"),
    bachelor: t("resume.edit.degreeOptions.bachelor"),
    master: t("resume.edit.degreeOptions.master"),
    doctor: t("resume.edit.degreeOptions.doctor"),
  };

  const addEducation = () => {
    if (editor && education.fields.length >= resumeEducationLimit) {
      toast.error(t("resume.edit.errors.maxEducation"));
      return;
    }
    education.append(newEducation(), { shouldFocus: false });
  };
  // The experience lists are lists of plain texts: each entry is read and
  // written through the list as a whole.
  const setList = (kind: ExperienceKind, next: string[]) => form.setValue(kind, next, { shouldDirty: true });
  const addEntry = (kind: ExperienceKind) => {
    if (lists[kind].length >= resumeEntryCountLimit) {
      toast.error(t("resume.edit.errors.maxProject", { count: resumeEntryCountLimit }));
      return;
    }
    setList(kind, [...lists[kind], ""]);
  };
  const setEntry = (kind: ExperienceKind, index: number, text: string) => {
    const current = lists[kind][index] ?? "";
    const accepted = editor ? withinEntryLimit(text) : acceptsTextChange(current, text);
    if (!accepted) {
      toast.error(t("interfaceText.projectCapacity", { limit: resumeEntryCharLimit }));
      return;
    }
    setList(kind, lists[kind].map((e, i) => (i === index ? text : e)));
  };
  const remove = (removal: PendingRemoval) => {
    if (removal.kind === "education") education.remove(removal.index);
    else setList(removal.kind, lists[removal.kind].filter((_, i) => i !== removal.index));
  };
  const askRemove = (removal: PendingRemoval) => (editor ? setPending(removal) : remove(removal));

  const experienceList = (kind: ExperienceKind) => {
    const work = kind === "work_experience";
    const entries = lists[kind];
    return (
      <section className="flex min-w-0 flex-1 flex-col gap-3" data-slot={`resume-${work ? "work" : "project"}-list`}>
        <div className="flex items-center justify-between gap-2">
          <h3 className="font-semibold">
            {(work ? t("resume.edit.workExperience") : t("resume.edit.projectExperience"))} ({entries.length})
          </h3>
          <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={() => addEntry(kind)}>
            <Plus />
            {(work ? t("resume.edit.addWorkExperience") : t("resume.edit.addProjectExperience"))}
          </Button>
        </div>
        {entries.length === 0 && <p className="text-sm text-muted-foreground">{(work ? t("resume.edit.noWorkExperience") : t("resume.edit.noProjectExperience"))}</p>}
        {entries.map((entry, index) => {
          const length = codePointLength(entry);
          const label = `${(work ? t("resume.edit.workExperience") : t("resume.edit.projectExperience"))} ${index + 1}`;
          return (
            <div key={index} className="flex flex-col gap-2 rounded-lg border p-3">
              <div className="flex items-center justify-between">
                <span className="text-sm font-medium">{t("resume.edit.entryNumber", { index: index + 1 })}</span>
                <Button type="button" variant="ghost" size="icon" disabled={disabled} aria-label={`${t("resume.delete")} ${label}`} onClick={() => askRemove({ kind, index })}>
                  <Trash2 />
                </Button>
              </div>
              <Textarea
                aria-label={label}
                rows={editor ? 8 : 6}
                value={entry}
                disabled={disabled}
                placeholder={(work ? t("resume.edit.workPlaceholder") : t("resume.edit.projectPlaceholder"))}
                onChange={(e) => setEntry(kind, index, e.target.value)}
              />
              <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
                <span>{t("resume.edit.projectTip")}</span>
                <span data-slot="resume-entry-counter" className={mergeClassNames(editor && length > resumeEntryCharLimit * 0.9 && "text-amber-600")}>
                  {length}/{resumeEntryCharLimit}
                </span>
              </div>
            </div>
          );
        })}
      </section>
    );
  };

  return (
    <div className="flex flex-col gap-6">
      <FormField
        control={form.control}
        name="name"
        render={({ field }) => (
          <FormItem className="flex flex-col gap-2">
            <FormLabel>
              {t("resume.edit.resumeName")}
              <span className="text-red-500">*</span>
            </FormLabel>
            <FormControl>
              <Input {...field} disabled={disabled} placeholder={t("resume.edit.resumeNamePlaceholder")} />
            </FormControl>
            <FormMessage />
          </FormItem>
        )}
      />
      <section className="flex flex-col gap-3" data-slot="resume-education-list">
        <div className="flex items-center justify-between gap-2">
          <h3 className="font-semibold">{t("resume.edit.educationHistory")}</h3>
          <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={addEducation}>
            <Plus />
            {t("resume.edit.addEducation")}
          </Button>
        </div>
        {education.fields.length === 0 && <p className="text-sm text-muted-foreground">{t("resume.edit.noEducation")}</p>}
        {education.fields.map((entry, index) => {
          const title = t("resume.edit.educationInfo", { index: index + 1 });
          return (
            <fieldset key={entry.id} className="grid gap-3 rounded-lg border p-3 sm:grid-cols-3" aria-label={title}>
              <legend className="flex w-full items-center justify-between gap-2 px-1 text-sm font-medium">
                {title}
                <Button type="button" variant="ghost" size="icon" disabled={disabled} aria-label={`${t("resume.delete")} ${title}`} onClick={() => askRemove({ kind: "education", index })}>
                  <Trash2 />
                </Button>
              </legend>
              <FormField
                control={form.control}
                name={`education.${index}.school`}
                render={({ field }) => <Input {...field} aria-label={t("resume.edit.schoolName")} placeholder={t("resume.edit.schoolName")} disabled={disabled} />}
              />
              <FormField
                control={form.control}
                name={`education.${index}.major`}
                render={({ field }) => <Input {...field} aria-label={t("resume.edit.major")} placeholder={t("resume.edit.major")} disabled={disabled} />}
              />
              <FormField
                control={form.control}
                name={`education.${index}.degree`}
                render={({ field }) =>
                  editor ? (
                    <DegreeSelect value={field.value} onChange={field.onChange} disabled={disabled} labels={degreeLabels} label={t("resume.edit.degree")} />
                  ) : (
                    <Input {...field} aria-label={t("resume.edit.degree")} placeholder={t("resume.edit.degree")} disabled={disabled} />
                  )
                }
              />
            </fieldset>
          );
        })}
      </section>
      <div className={mergeClassNames("flex flex-col gap-6", !editor && "md:flex-row")}>
        {experienceList("work_experience")}
        {experienceList("project_experience")}
      </div>
      <ConfirmDeleteDialog
        open={pending !== null}
        onCancel={() => setPending(null)}
        title={
          pending?.kind === "education"
            ? t("resume.edit.deleteConfirm", { index: (pending?.index ?? 0) + 1 })
            : t("resume.edit.deleteExperienceConfirm", { index: (pending?.index ?? 0) + 1 })
        }
        cancelLabel={t("resume.edit.cancel")}
        confirmLabel={t("resume.edit.confirmDelete")}
        onConfirm={() => {
          if (pending) remove(pending);
          setPending(null);
        }}
      />
    </div>
  );
}

/** The seven degrees in the kit's select; a stored degree outside them is offered as it stands. */
function DegreeSelect(props: {
  value: string;
  onChange(value: string): void;
  disabled: boolean;
  label: string;
  labels: Record<(typeof degreeOptions)[number]["key"], string>;
}) {
  const { value } = props;
  return (
    <Select value={value} disabled={props.disabled} onValueChange={props.onChange}>
      <SelectTrigger aria-label={props.label} className="w-full">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {value !== "" && !degreeOptions.some((d) => d.value === value) && <SelectItem value={value}>{value}</SelectItem>}
        {degreeOptions.map((d) => (
          <SelectItem key={d.value} value={d.value}>
            {props.labels[d.key]}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** The toast of a failed save check. */
export function saveProblemText(t: (key: string, options?: Record<string, unknown>) => string, problem: ResumeSaveProblem): string {
  if (problem === "nameRequired") return t("resume.edit.errors.nameRequired");
  if (problem === "entryTooLong") return t("interfaceText.projectCapacity", { limit: resumeEntryCharLimit });
  return t("resume.edit.errors.maxProject", { count: resumeEntryCountLimit });
}
