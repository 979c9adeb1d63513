/**
 * The resume record as the resume endpoints send and take it, read from
 * whatever the service sends (including the older form that keeps work and
 * project entries in one prefixed list): the record, the import reply and
 * the body of a save.
 */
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

export interface ResumeSaveBody {
  resume_id: number;
  name: string;
  education: ResumeEducation[];
  work_experience: string[];
  project_experience: string[];
  project: string[];
  draft_id?: string;
}

/** Names the service's parsing model in the import request. */
export const resumeImportModelKey = "VolcDoubaoResumeImport";

export const workPrefix = "工作经历：";
export const projectPrefix = "项目经历：";

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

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
