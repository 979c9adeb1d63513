/**
 * The resume record as every page works on it, read from whatever the
 * service sends (including the older form that keeps work and project
 * entries in one prefixed list), with the editor's limits and the small
 * helpers of the list and the import dialog.
 */
import dayjs from "dayjs";
import { isRecord } from "@/lib/is-record";
import { ResumeType } from "@/services/service-enums";

export interface ResumeEducation {
  school: string;
  major: string;
  degree: string;
}

export interface Resume {
  /** 0 for a resume not saved yet. */
  id: number;
  resume_id?: number;
  resume_type: ResumeType;
  name: string;
  update_time?: string;
  education: ResumeEducation[];
  work_experience: string[];
  project_experience: string[];
  /** The older combined list: prefixed work entries, then prefixed project entries. */
  project: string[];
}

export interface ResumeImportResult {
  draft_id?: string;
  parsed_resume: Resume;
}

/** Code points per work or project entry. */
export const resumeEntryCharLimit = 400;
/** Entries in each of the two experience lists. */
export const resumeEntryCountLimit = 3;
/** Education entries (the editor's own limit). */
export const resumeEducationLimit = 10;
export const resumeImportFormats = ["pdf", "doc", "docx"] as const;
/** Names the service's parsing model in the import request. */
export const resumeImportModelKey = "VolcDoubaoResumeImport";

export const workPrefix = "工作经历：";
export const projectPrefix = "项目经历：";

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

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

/** Length in code points (a character outside the Basic Multilingual Plane counts once). */
export function codePointLength(text: string): number {
  let count = 0;
  for (const _ of text) count++;
  return count;
}

/** The texts of a list, trimmed, without empty texts and non-texts; [] for anything but a list. */
export function cleanStringList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => (typeof item === "string" && item.trim() ? [item.trim()] : []));
}

/** The older combined list of both lists. */
export function combineExperience(work: unknown, project: unknown): string[] {
  return [...cleanStringList(work).map((w) => workPrefix + w), ...cleanStringList(project).map((p) => projectPrefix + p)];
}

const legacyPrefixes = [
  { pattern: /^工作经历[：:]\s*/u, list: "work" as const },
  { pattern: /^项目经历[：:]\s*/u, list: "project" as const },
];

/** Splits the older combined list into work and project entries; an entry without a prefix is a project. */
export function splitLegacyExperience(list: unknown): { work: string[]; project: string[] } {
  const work: string[] = [];
  const project: string[] = [];
  for (const entry of cleanStringList(list)) {
    const match = legacyPrefixes.find((p) => p.pattern.test(entry));
    if (!match) project.push(entry);
    else (match.list === "work" ? work : project).push(entry.replace(match.pattern, ""));
  }
  return { work, project };
}

function normalizeEducation(value: unknown): ResumeEducation[] {
  if (!Array.isArray(value)) return [];
  return value.map((item) => {
    const entry = isRecord(item) ? item : {};
    return { school: textOf(entry.school), major: textOf(entry.major), degree: textOf(entry.degree) };
  });
}

/** A resume from any value the service sends. */
export function normalizeResume(value: unknown): Resume {
  const source = isRecord(value) ? value : {};
  const legacy = cleanStringList(source.project);
  const split = splitLegacyExperience(legacy);
  const hasLists = Array.isArray(source.work_experience) || Array.isArray(source.project_experience);
  const work = hasLists ? cleanStringList(source.work_experience) : split.work;
  const project = hasLists ? cleanStringList(source.project_experience) : split.project;
  const combined = combineExperience(work, project);
  const resume: Resume = {
    id: typeof source.id === "number" && Number.isFinite(source.id) ? source.id : 0,
    resume_type: source.resume_type === ResumeType.ResumeTypeExample ? ResumeType.ResumeTypeExample : ResumeType.ResumeTypeOwn,
    name: textOf(source.name),
    education: normalizeEducation(source.education),
    work_experience: work,
    project_experience: project,
    project: combined.length > 0 ? combined : legacy,
  };
  if (typeof source.resume_id === "number") resume.resume_id = source.resume_id;
  if (typeof source.update_time === "string" && source.update_time) resume.update_time = source.update_time;
  return resume;
}

/** The import reply: the draft and its id, whether or not the service wraps them in `data`. */
export function unwrapImportReply(body: unknown): ResumeImportResult {
  const outer = isRecord(body) ? body : {};
  const inner = isRecord(outer.data) ? outer.data : outer;
  const parsed = [inner.parsed_resume, inner.resume, inner.parsedResume].find((v) => v !== undefined && v !== null) ?? inner;
  const result: ResumeImportResult = { parsed_resume: normalizeResume(parsed) };
  const draftId = typeof inner.draft_id === "string" ? inner.draft_id : typeof outer.draft_id === "string" ? outer.draft_id : undefined;
  if (draftId !== undefined) result.draft_id = draftId;
  return result;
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

export interface ResumeSaveBody {
  resume_id: number;
  name: string;
  education: ResumeEducation[];
  work_experience: string[];
  project_experience: string[];
  project: string[];
  draft_id?: string;
}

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
