/**
 * The resume endpoints: the list (all in one reply under `resume`, each item
 * read through `normalizeResume`), save, delete, the file import, and the
 * stored diagnoses (per resume, over all resumes, one record).
 */
import { useMutation, useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { apiRequest } from "../api-client";
import { z } from "@/lib/schema";
import { endpointQueryKey, fillPathTemplate, getJson, useEndpointMutation } from "./define-endpoint";
import { normalizeResume, resumeImportModelKey, unwrapImportReply, type Resume, type ResumeImportResult, type ResumeSaveBody } from "./resume-record";

/** A resume as the lists show it. */
export type ResumeEntry = Resume;

export const resumeListUrl = "/resume/list";

export function getResumeListQueryKey(): QueryKey {
  return endpointQueryKey(resumeListUrl);
}
export const resumeListQueryKey = getResumeListQueryKey;

export async function getResumeList(signal?: AbortSignal): Promise<Resume[]> {
  const reply = await getJson<{ resume?: unknown }>(resumeListUrl, undefined, undefined, signal);
  return Array.isArray(reply?.resume) ? reply.resume.map(normalizeResume) : [];
}

export function useResumeList(enabled = true) {
  return useQuery<Resume[]>({ queryKey: getResumeListQueryKey(), queryFn: ({ signal }) => getResumeList(signal), enabled, placeholderData: (previous) => previous });
}

const saveReply = z.object({ resume_id: z.number().optional() }).loose();

export function useResumeSave() {
  const client = useQueryClient();
  return useEndpointMutation<{ resume_id?: number }, ResumeSaveBody>("/resume/save", {
    mutation: {
      onSuccess: async () => {
        await client.invalidateQueries({ queryKey: endpointQueryKey(resumeListUrl) });
      },
    },
  });
}

/** The id a save reply carries, when it carries a positive one. */
export function savedResumeId(reply: unknown): number | undefined {
  const parsed = saveReply.safeParse(reply);
  const id = parsed.success ? parsed.data.resume_id : undefined;
  return id !== undefined && Number.isSafeInteger(id) && id > 0 ? id : undefined;
}

export function useResumeDelete() {
  const client = useQueryClient();
  return useEndpointMutation<unknown, { resume_id: number }>("/resume/delete", {
    mutation: {
      onSuccess: async () => {
        await client.invalidateQueries({ queryKey: endpointQueryKey(resumeListUrl) });
      },
    },
  });
}

/** Posts the file for parsing and reads the draft from the reply. */
export async function importResumeFile(file: File, onProgress?: (percent: number) => void): Promise<ResumeImportResult> {
  const form = new FormData();
  form.append("file", file);
  form.append("model_key", resumeImportModelKey);
  const response = await apiRequest<unknown, FormData>({
    method: "POST",
    url: "/resume/import_file",
    data: form,
    onUploadProgress: (event) => {
      if (event.total) onProgress?.(Math.round((event.loaded / event.total) * 100));
    },
  });
  return unwrapImportReply(response.data);
}

export function useImportResumeFile() {
  return useMutation({ mutationFn: (file: File) => importResumeFile(file) });
}

export interface ResumeDiagnosis {
  id?: number;
  created_at?: string;
  job_desc?: string;
  result?: string;
}

export interface ResumeDiagnosisPage {
  list: ResumeDiagnosis[];
  total: number;
}

export const diagnosisHistoryPageSize = 10;
export const resumeDiagnosisHistoryByResumeUrl = "/resume/:resume_id/diagnosis/history";
export const resumeDiagnosisHistoryUrl = "/resume/diagnosis/history";
export const resumeDiagnosisDetailUrl = "/resume/diagnosis/:id";

const diagnosisSchema = z
  .object({ id: z.number().optional(), created_at: z.string().optional(), job_desc: z.string().nullish(), result: z.string().nullish() })
  .loose();
const diagnosisPageSchema = z.object({ list: z.array(z.unknown()).nullish(), total: z.number().nullish() }).loose();

function readDiagnosis(value: unknown): ResumeDiagnosis {
  const parsed = diagnosisSchema.safeParse(value);
  if (!parsed.success) return {};
  const d = parsed.data;
  return { id: d.id, created_at: d.created_at, job_desc: d.job_desc ?? "", result: d.result ?? "" };
}

function readDiagnosisPage(value: unknown): ResumeDiagnosisPage {
  const parsed = diagnosisPageSchema.safeParse(value);
  if (!parsed.success) return { list: [], total: 0 };
  return { list: (parsed.data.list ?? []).map(readDiagnosis), total: parsed.data.total ?? 0 };
}

export function resumeDiagnosisHistoryByResumeQueryKey(resumeId: number, page: number, size = diagnosisHistoryPageSize): QueryKey {
  return [{ url: resumeDiagnosisHistoryByResumeUrl, params: { resumeId } }, { page, size }];
}
export function resumeDiagnosisHistoryQueryKey(page: number, size = diagnosisHistoryPageSize): QueryKey {
  return endpointQueryKey(resumeDiagnosisHistoryUrl, { page, size });
}
export function resumeDiagnosisDetailQueryKey(id: number): QueryKey {
  return [{ url: resumeDiagnosisDetailUrl, params: { id } }];
}

/** One resume's stored diagnoses (a positive id), or those of every resume (anything else). */
export function useResumeDiagnosisHistory(resumeId: number | null, page: number, enabled = true) {
  const byResume = resumeId !== null && resumeId > 0;
  return useQuery<ResumeDiagnosisPage>({
    queryKey: byResume ? resumeDiagnosisHistoryByResumeQueryKey(resumeId, page) : resumeDiagnosisHistoryQueryKey(page),
    enabled,
    placeholderData: (previous) => previous,
    queryFn: async ({ signal }) =>
      readDiagnosisPage(
        await getJson<unknown>(
          byResume ? fillPathTemplate(resumeDiagnosisHistoryByResumeUrl, { resume_id: resumeId }) : resumeDiagnosisHistoryUrl,
          { page, size: diagnosisHistoryPageSize },
          undefined,
          signal,
        ),
      ),
  });
}

export function useResumeDiagnosisDetail(id: number) {
  const valid = Number.isSafeInteger(id) && id > 0;
  return useQuery({
    queryKey: resumeDiagnosisDetailQueryKey(id),
    enabled: valid,
    queryFn: async ({ signal }) => {
      const reply = await getJson<unknown>(fillPathTemplate(resumeDiagnosisDetailUrl, { id }), undefined, undefined, signal);
      return reply && typeof reply === "object" ? readDiagnosis(reply) : null;
    },
  });
}

/** Marks the cached histories of one resume (or of every resume) stale. */
export function invalidateResumeHistories(client: ReturnType<typeof useQueryClient>, resumeId?: number): Promise<void> {
  return client.invalidateQueries({
    predicate: (query) => {
      const head = query.queryKey[0] as { url?: string; params?: { resumeId?: number } } | undefined;
      return head?.url === resumeDiagnosisHistoryByResumeUrl && (resumeId === undefined || head.params?.resumeId === resumeId);
    },
  });
}
