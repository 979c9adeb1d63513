/**
 * The rules every resume page works with: the editor's limits and degrees,
 * a new draft, the checks before a save, and the small helpers of the list
 * and the import dialog. The record itself, as the service sends it, is
 * `Resume` of the resume endpoints (services/api-endpoint-hooks/resume-record.ts).
 */
import dayjs from "dayjs";
import { cleanStringList, combineExperience, type Resume, type ResumeEducation, type ResumeSaveBody } from "@/services/api-endpoint-hooks/resume-record";
import { ResumeType } from "@/services/service-enums";

/** Code points per work or project entry. */
export const resumeEntryCharLimit = 400;
/** Entries in each of the two experience lists. */
export const resumeEntryCountLimit = 3;
/** Education entries (the editor's own limit). */
export const resumeEducationLimit = 10;
export const resumeImportFormats = ["pdf", "doc", "docx"] as const;
/** The seven stored degree values with the key of their label. */
export const degreeOptions = [
  { value: "初中及以下", key: "junior" },
  { value: "中专/中技", key: "vocational" },
  { value: "高中", key: "high" },
  { value: "大专", key: "college" },
  { value: "本科", key: "bachelor" },
  { value: "硕士", key: "master" },
  { value: "博士", key: "doctor" },
] as const;

export const defaultDegree = "本科";

export function newEducation(): ResumeEducation {
  return { school: "", major: "", degree: defaultDegree };
}

export function emptyResumeDraft(): Resume {
  return { id: 0, resume_type: ResumeType.ResumeTypeOwn, name: "", education: [], work_experience: [""], project_experience: [""], project: [""] };
}

/** Length in code points (a character outside the Basic Multilingual Plane counts once). */
export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

export function experienceCount(resume: Pick<Resume, "work_experience" | "project_experience">): number {
  return resume.work_experience.length + resume.project_experience.length;
}

/** 20, plus 40 with an education entry, plus 40 with an experience entry. */
export function resumeCompleteness(resume: Resume): number {
  return Math.min(100, 20 + (resume.education.length > 0 ? 40 : 0) + (experienceCount(resume) > 0 ? 40 : 0));
}

/** Whether a resume has a non-empty work or project entry (a diagnosis needs one). */
export function hasExperience(resume: Resume): boolean {
  return cleanStringList(resume.work_experience).length + cleanStringList(resume.project_experience).length > 0;
}

/** A service time in local time as "YYYY-MM-DD HH:mm", or "--" when absent or not a date. */
export function formatResumeTime(value: string | undefined | null): string {
  if (!value) return "--";
  const date = dayjs(value);
  return date.isValid() ? date.format("YYYY-MM-DD HH:mm") : "--";
}

/** Whether the last extension of a file name, in lower case, is one the import takes. */
export function isResumeImportFile(name: string): boolean {
  const dot = name.lastIndexOf(".");
  if (dot < 0) return false;
  return (resumeImportFormats as readonly string[]).includes(name.slice(dot + 1).toLowerCase());
}

/** A file name without its last extension ("cv.final.docx" gives "cv.final"). */
export function nameFromFile(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** "1.5MB" from 1,048,576 bytes, "12.0KB" from 1,024 bytes, else "900B". */
export function formatFileSize(bytes: number): string {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)}MB`;
  if (bytes >= 1024) return `${(bytes / 1024).toFixed(1)}KB`;
  return `${bytes}B`;
}

/** The import review's rule: a text within the limit, or any shortening, is accepted. */
export function acceptsTextChange(current: string, next: string, limit = resumeEntryCharLimit): boolean {
  const length = codePointLength(next);
  return length <= limit || length < codePointLength(current);
}

/** The editor's rule: a text over the limit is refused, also when it shortens an entry already too long. */
export function withinEntryLimit(text: string, limit = resumeEntryCharLimit): boolean {
  return codePointLength(text) <= limit;
}

export type ResumeSaveProblem = "nameRequired" | "entryTooLong" | "tooManyEntries";

/**
 * The checks before a save, in order, and the body to post. The editor keeps
 * the name as typed; the import review trims it.
 */
export function prepareResumeSave(
  draft: Resume,
  options: { trimName: boolean; draftId?: string },
): { ok: true; body: ResumeSaveBody } | { ok: false; problem: ResumeSaveProblem } {
  const name = options.trimName ? draft.name.trim() : draft.name;
  if (!(options.trimName ? name : draft.name)) return { ok: false, problem: "nameRequired" };
  const work = cleanStringList(draft.work_experience);
  const project = cleanStringList(draft.project_experience);
  if ([...work, ...project].some((entry) => !withinEntryLimit(entry))) return { ok: false, problem: "entryTooLong" };
  if (work.length > resumeEntryCountLimit || project.length > resumeEntryCountLimit) return { ok: false, problem: "tooManyEntries" };
  const body: ResumeSaveBody = {
    resume_id: draft.id,
    name,
    education: draft.education,
    work_experience: work,
    project_experience: project,
    project: combineExperience(work, project),
  };
  if (options.draftId !== undefined) body.draft_id = options.draftId;
  return { ok: true, body };
}

/**
 * The resume id of an editor address: "0" for a new resume, a positive whole
 * number for a saved one, null for anything else (the page shows "not found").
 */
export function parseResumeSlug(slug: string | undefined): number | null {
  if (slug === undefined || !/^(0|[1-9][0-9]{0,15})$/.test(slug)) return null;
  const id = Number(slug);
  return Number.isSafeInteger(id) ? id : null;
}
