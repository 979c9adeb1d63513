/**
 * The session-record endpoints: creating a record, its detail, the start,
 * finish and keep-alive calls of the live session, the record list (pages
 * and deletion), the recognition languages and the candidate's reported speech.
 */
import { keepPreviousData, useMutation, useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { apiRequest } from "../api-client";
import type { InterviewType, RecordStatus } from "../service-enums";
import { endpointQueryKey, getJson, postJson, type EndpointClientOptions } from "./define-endpoint";

/** The statuses a record the user can open is in (a deleted one is never shown). */
export type OpenRecordStatus =
  | typeof RecordStatus.RecordStatusInProgress
  | typeof RecordStatus.RecordStatusFinish
  | typeof RecordStatus.RecordStatusReady
  | typeof RecordStatus.RecordStatusPause;

export interface InterviewCreateBody {
  company: string;
  position: string;
  resume_id?: number;
  knowledge_group_id?: number;
  hotword_group_id?: number;
  language_name: string;
  job_desc?: string;
  style_prompt: string;
  question_translation_language: string;
  answer_translation_language: string;
  interview_type: typeof InterviewType.InterviewTypeInterview;
}

export interface WrittenTestCreateBody {
  company: string;
  position: string;
  style_prompt: string;
  interview_type: typeof InterviewType.InterviewTypeWrittenTest;
}

export interface SessionRecordInfo {
  status: OpenRecordStatus;
  type: number;
  company: string;
  position: string;
  job_desc?: string;
  language_name: string;
  start_time: number;
  end_time: number;
  duration: number;
  fast_response?: boolean;
  translation_revision?: number;
  question_translation_language?: string;
  answer_translation_language?: string;
}

/** One entry of `details` in the record: a stored question card or line. */
export interface StoredDetail {
  question?: string;
  answer?: string;
  /** Unix seconds. */
  create_time?: number;
  role?: number;
  images?: string[];
  type?: number;
  think?: string;
  /** The stored tool trace, as an object or as its JSON text. */
  tool_trace?: unknown;
}

export interface SessionRecordDetail {
  info: SessionRecordInfo;
  language_code: string;
  details?: StoredDetail[];
  translations?: unknown[];
}

/** A recognition language the service offers for new interviews. */
export interface RecognitionLanguage {
  name: string;
  name_en?: string;
  code: string;
  description?: string;
  description_en?: string;
}

export const copilotCreateUrl = "/copilot/create";
export const copilotDetailUrl = "/copilot/detail";
export const copilotRecordUrl = "/copilot/record";
export const copilotLanguagesUrl = "/copilot/languages";

/** POST /copilot/create; resolves to the new record's id. */
export async function createCopilotRecord(body: InterviewCreateBody | WrittenTestCreateBody, signal?: AbortSignal): Promise<number> {
  const reply = await postJson<{ record_id: number }, InterviewCreateBody | WrittenTestCreateBody>(copilotCreateUrl, body, signal ? { signal } : undefined);
  return reply.record_id;
}

/**
 * The create call as a mutation of the server-state cache, for the start
 * forms; they show their own failure toast, so the shared one stays silent.
 */
export function useCreateCopilotRecord() {
  return useMutation({
    meta: { handlesOwnErrors: true },
    mutationFn: (body: InterviewCreateBody | WrittenTestCreateBody) => createCopilotRecord(body),
  });
}

export function getCopilotDetailQueryKey(recordId: number): QueryKey {
  return endpointQueryKey(copilotDetailUrl, { record_id: recordId });
}

export function getCopilotDetail(recordId: number, client?: EndpointClientOptions, signal?: AbortSignal): Promise<SessionRecordDetail> {
  return getJson<SessionRecordDetail>(copilotDetailUrl, { record_id: recordId }, client, signal);
}

/** The head of every cached page of the record list: invalidating it reaches them all. */
export function getCopilotRecordQueryKeyHead(): QueryKey {
  return endpointQueryKey(copilotRecordUrl);
}

export async function startCopilotRecord(recordId: number): Promise<void> {
  await postJson(`/copilot/start`, { record_id: recordId }, undefined);
}

export async function finishCopilotRecord(recordId: number): Promise<void> {
  await postJson(`/copilot/finish`, { record_id: recordId }, undefined);
}

/** GET /copilot/update_time: tells the service the session is still open (the reply is not read). */
export async function touchCopilotRecord(recordId: number): Promise<void> {
  await getJson(`/copilot/update_time`, { record_id: recordId }, undefined);
}

export function getCopilotLanguagesQueryKey(): QueryKey {
  return endpointQueryKey(copilotLanguagesUrl);
}

export async function getCopilotLanguages(signal?: AbortSignal): Promise<RecognitionLanguage[]> {
  const reply = await getJson<{ languages?: RecognitionLanguage[] }>(copilotLanguagesUrl, undefined, undefined, signal);
  return reply.languages ?? [];
}

/** POST /copilot/candidate: the candidate's own recognised speech. */
export async function postCopilotCandidate(recordId: number, result: string): Promise<void> {
  await apiRequest({ method: "POST", url: "/copilot/candidate", data: { record_id: recordId, result } });
}

/** One record of the record list. */
export interface CopilotRecordItem {
  id: number;
  company: string;
  position: string;
  status: number;
  /** Unix seconds. */
  start_time: number;
  duration?: number;
  consume_time?: number;
}

export interface CopilotRecordPage {
  records: CopilotRecordItem[];
  /** Every record that matches, over all pages. */
  count: number;
}

/** The query of one page of the record list; `page` counts from 1. */
export interface CopilotRecordQuery {
  page: number;
  size: number;
  type?: number;
  keyword?: string;
  status?: number;
  sort_order?: "asc" | "desc";
}

const optionalNumber = z.number().nullish().transform((value) => value ?? undefined);

/** A record the list can show: text fields may be absent (shown as none); a malformed entry is dropped. */
export const copilotRecordItemSchema = z.object({
  id: z.number(),
  company: z.string().nullish().transform((value) => value ?? ""),
  position: z.string().nullish().transform((value) => value ?? ""),
  status: z.number(),
  start_time: z.number().nullish().transform((value) => value ?? 0),
  duration: optionalNumber,
  consume_time: optionalNumber,
});

export const copilotRecordPageSchema = z.object({
  records: z
    .array(z.unknown())
    .nullish()
    .transform((items) => (items ?? []).flatMap((item) => {
      const parsed = copilotRecordItemSchema.safeParse(item);
      return parsed.success ? [parsed.data] : [];
    })),
  count: z.number().nullish().transform((value) => value ?? 0),
});

export function getCopilotRecordQueryKey(query: CopilotRecordQuery): QueryKey {
  return endpointQueryKey(copilotRecordUrl, { ...query });
}

/** GET /copilot/record: one page of the user's records. */
export async function getCopilotRecords(query: CopilotRecordQuery, signal?: AbortSignal): Promise<CopilotRecordPage> {
  const reply = copilotRecordPageSchema.safeParse(await getJson<unknown>(copilotRecordUrl, { ...query }, undefined, signal));
  if (!reply.success) throw new Error("The record list reply could not be read.");
  return reply.data;
}

export function useCopilotRecords(query: CopilotRecordQuery, enabled: boolean) {
  return useQuery({
    queryKey: getCopilotRecordQueryKey(query),
    queryFn: ({ signal }) => getCopilotRecords(query, signal),
    enabled,
    placeholderData: keepPreviousData,
  });
}

export const copilotDeleteUrl = "/copilot/delete";

/** POST /copilot/delete; every cached page of the list is refreshed afterwards. */
export function useDeleteCopilotRecord() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (recordId: number) => postJson<unknown, { record_id: number }>(copilotDeleteUrl, { record_id: recordId }, undefined),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: getCopilotRecordQueryKeyHead() }),
    // The dialog shows its own notification.
    meta: { handlesOwnErrors: true },
  });
}
