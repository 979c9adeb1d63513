/**
 * The fields of a resume draft: name, education entries and the two
 * experience lists. The editor and the import review share them; the
 * editor asks before removing an entry, offers the seven degrees and refuses
 * any text over the limit, the review removes at once, takes any degree text
 * and lets an entry that is already too long be shortened.
 */
import { Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { ConfirmDeleteDialog } from "@/components/confirm-delete-dialog";
import {
  Button,
  Input,
  Label,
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
  resumeEducationLimit,
  resumeEntryCharLimit,
  resumeEntryCountLimit,
  withinEntryLimit,
  type Resume,
  type ResumeEducation,
} from "./resume-rules";

export type ResumeFieldsMode = "editor" | "import";

interface PendingRemoval {
  kind: "education" | "work_experience" | "project_experience";
  index: number;
}


export function ResumeFields({ draft, onChange, mode, disabled = false }: { draft: Resume; onChange(next: Resume): void; mode: ResumeFieldsMode; disabled?: boolean }) {
  const { t } = useTranslation();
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

  const setEducation = (index: number, change: Partial<ResumeEducation>) =>
    onChange({ ...draft, education: draft.education.map((e, i) => (i === index ? { ...e, ...change } : e)) });
  const addEducation = () => {
    if (editor && draft.education.length >= resumeEducationLimit) {
      toast.error(t("resume.edit.errors.maxEducation"));
      return;
    }
    onChange({ ...draft, education: [...draft.education, newEducation()] });
  };
  const addEntry = (kind: "work_experience" | "project_experience") => {
    if (draft[kind].length >= resumeEntryCountLimit) {
      toast.error(t("resume.edit.errors.maxProject", { count: resumeEntryCountLimit }));
      return;
    }
    onChange({ ...draft, [kind]: [...draft[kind], ""] });
  };
  const setEntry = (kind: "work_experience" | "project_experience", index: number, text: string) => {
    const current = draft[kind][index] ?? "";
    const accepted = editor ? withinEntryLimit(text) : acceptsTextChange(current, text);
    if (!accepted) {
      toast.error(t("interfaceText.projectCapacity", { limit: resumeEntryCharLimit }));
      return;
    }
    onChange({ ...draft, [kind]: draft[kind].map((e, i) => (i === index ? text : e)) });
  };
  const remove = (removal: PendingRemoval) => {
    onChange({ ...draft, [removal.kind]: (draft[removal.kind] as unknown[]).filter((_, i) => i !== removal.index) } as Resume);
  };
  const askRemove = (removal: PendingRemoval) => (editor ? setPending(removal) : remove(removal));

  const experienceList = (kind: "work_experience" | "project_experience") => {
    const work = kind === "work_experience";
    const entries = draft[kind];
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
      <div className="flex flex-col gap-2">
        <Label htmlFor={`resume-name-${mode}`}>
          {t("resume.edit.resumeName")}
          <span className="text-red-500">*</span>
        </Label>
        <Input id={`resume-name-${mode}`} value={draft.name} disabled={disabled} placeholder={t("resume.edit.resumeNamePlaceholder")} onChange={(e) => onChange({ ...draft, name: e.target.value })} />
      </div>
      <section className="flex flex-col gap-3" data-slot="resume-education-list">
        <div className="flex items-center justify-between gap-2">
          <h3 className="font-semibold">{t("resume.edit.educationHistory")}</h3>
          <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={addEducation}>
            <Plus />
            {t("resume.edit.addEducation")}
          </Button>
        </div>
        {draft.education.length === 0 && <p className="text-sm text-muted-foreground">{t("resume.edit.noEducation")}</p>}
        {draft.education.map((entry, index) => {
          const title = t("resume.edit.educationInfo", { index: index + 1 });
          return (
            <fieldset key={index} className="grid gap-3 rounded-lg border p-3 sm:grid-cols-3" aria-label={title}>
              <legend className="flex w-full items-center justify-between gap-2 px-1 text-sm font-medium">
                {title}
                <Button type="button" variant="ghost" size="icon" disabled={disabled} aria-label={`${t("resume.delete")} ${title}`} onClick={() => askRemove({ kind: "education", index })}>
                  <Trash2 />
                </Button>
              </legend>
              <Input aria-label={t("resume.edit.schoolName")} placeholder={t("resume.edit.schoolName")} value={entry.school} disabled={disabled} onChange={(e) => setEducation(index, { school: e.target.value })} />
              <Input aria-label={t("resume.edit.major")} placeholder={t("resume.edit.major")} value={entry.major} disabled={disabled} onChange={(e) => setEducation(index, { major: e.target.value })} />
              {editor ? (
                <Select value={entry.degree} disabled={disabled} onValueChange={(degree) => setEducation(index, { degree })}>
                  <SelectTrigger aria-label={t("resume.edit.degree")} className="w-full">
                    <SelectValue />
                  </SelectTrigger>
                  <SelectContent>
                    {entry.degree !== "" && !degreeOptions.some((d) => d.value === entry.degree) && <SelectItem value={entry.degree}>{entry.degree}</SelectItem>}
                    {degreeOptions.map((d) => (
                      <SelectItem key={d.value} value={d.value}>
                        {degreeLabels[d.key]}
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
              ) : (
                <Input aria-label={t("resume.edit.degree")} placeholder={t("resume.edit.degree")} value={entry.degree} disabled={disabled} onChange={(e) => setEducation(index, { degree: e.target.value })} />
              )}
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

/** The toast of a failed save check. */
export function saveProblemText(t: (key: string, options?: Record<string, unknown>) => string, problem: "nameRequired" | "entryTooLong" | "tooManyEntries"): string {
  if (problem === "nameRequired") return t("resume.edit.errors.nameRequired");
  if (problem === "entryTooLong") return t("interfaceText.projectCapacity", { limit: resumeEntryCharLimit });
  return t("resume.edit.errors.maxProject", { count: resumeEntryCountLimit });
}
