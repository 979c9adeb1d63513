/**
 * The mock interview records: the list (GET /realtime_mock/record), one
 * record with its conversation and report (GET /realtime_mock/detail) and
 * finishing a record (POST /realtime_mock/finish).
 */
import { useQuery, type QueryKey } from "@tanstack/react-query";
import { apiRequest } from "@/services/api-client";
import { z } from "@/lib/schema";
import { endpointQueryKey, getJson } from "./define-endpoint";
import { invalidMockSessionIdText, isMockSessionId, MockInterviewError } from "./mock-session-id";

export interface MockInterviewRecord {
  id: number;
  position: string;
  /** 0 waiting, 1 in progress, 2 generating the report, 3 finished. */
  status: number;
  /** Unix seconds. */
  start_time: number;
  end_time: number;
}

export const MockRecordStatus = { waiting: 0, inProgress: 1, generating: 2, finished: 3 } as const;
export const MockDetailType = { interviewer: 1, candidate: 2, report: 3 } as const;

export function isMockRecordActive(status: number | null | undefined): boolean {
  return status === MockRecordStatus.waiting || status === MockRecordStatus.inProgress;
}

export interface MockInterviewDetailEntry {
  id: number;
  type: number;
  content: string;
  create_time: number;
}

export interface MockInterviewDetail {
  info: { position: string; start_time: number; end_time: number } | null;
  details: MockInterviewDetailEntry[];
}

const recordSchema = z
  .object({
    id: z.number(),
    position: z.string().nullish(),
    status: z.number().nullish(),
    start_time: z.number().nullish(),
    end_time: z.number().nullish(),
  })
  .loose();
const recordsSchema = z.object({ records: z.array(z.unknown()).nullish(), count: z.number().nullish() }).loose();
const detailEntrySchema = z
  .object({ id: z.number(), type: z.number(), content: z.string().nullish(), create_time: z.number().nullish() })
  .loose();
const detailSchema = z
  .object({
    info: z.object({ position: z.string().nullish(), start_time: z.number().nullish(), end_time: z.number().nullish() }).loose().nullish(),
    details: z.array(z.unknown()).nullish(),
  })
  .loose();

export interface MockRecordPage {
  records: MockInterviewRecord[];
  count: number;
}

export const mockRecordsPath = "/realtime_mock/record";
export const mockDetailPath = "/realtime_mock/detail";

/** GET /realtime_mock/record {page, size}; entries that are no record are dropped. */
export async function fetchMockInterviewRecords(query: { page: number; size: number }, signal?: AbortSignal): Promise<MockRecordPage> {
  const parsed = recordsSchema.safeParse(await getJson<unknown>(mockRecordsPath, query, undefined, signal));
  if (!parsed.success) return { records: [], count: 0 };
  const records = (parsed.data.records ?? []).flatMap((item) => {
    const record = recordSchema.safeParse(item);
    if (!record.success) return [];
    const r = record.data;
    return [{ id: r.id, position: r.position ?? "", status: r.status ?? MockRecordStatus.waiting, start_time: r.start_time ?? 0, end_time: r.end_time ?? 0 }];
  });
  return { records, count: parsed.data.count ?? records.length };
}

/** GET /realtime_mock/detail {record_id}. */
export async function fetchMockInterviewDetail(recordId: number, signal?: AbortSignal): Promise<MockInterviewDetail> {
  if (!isMockSessionId(recordId)) throw new MockInterviewError(invalidMockSessionIdText);
  const parsed = detailSchema.safeParse(await getJson<unknown>(mockDetailPath, { record_id: recordId }, undefined, signal));
  if (!parsed.success) return { info: null, details: [] };
  const info = parsed.data.info;
  const details = (parsed.data.details ?? []).flatMap((item) => {
    const entry = detailEntrySchema.safeParse(item);
    return entry.success ? [{ id: entry.data.id, type: entry.data.type, content: entry.data.content ?? "", create_time: entry.data.create_time ?? 0 }] : [];
  });
  return {
    info: info ? { position: info.position ?? "", start_time: info.start_time ?? 0, end_time: info.end_time ?? 0 } : null,
    details,
  };
}

/** POST /realtime_mock/finish {record_id}. */
export async function finishMockInterview(recordId: number): Promise<unknown> {
  if (!isMockSessionId(recordId)) throw new MockInterviewError(invalidMockSessionIdText);
  const response = await apiRequest<unknown, { record_id: number }>({ method: "POST", url: "/realtime_mock/finish", data: { record_id: recordId } });
  return response.data;
}

export function getMockInterviewRecordsQueryKey(query?: { page: number; size: number }): QueryKey {
  return endpointQueryKey(mockRecordsPath, query);
}

export function getMockInterviewDetailQueryKey(recordId?: number): QueryKey {
  return endpointQueryKey(mockDetailPath, recordId === undefined ? undefined : { record_id: recordId });
}

/** One page of the user's mock records; the previous page stays shown while the next loads. */
export function useMockInterviewRecords(query: { page: number; size: number }, enabled: boolean) {
  return useQuery<MockRecordPage>({
    queryKey: getMockInterviewRecordsQueryKey(query),
    enabled,
    placeholderData: (previous) => previous,
    queryFn: ({ signal }) => fetchMockInterviewRecords(query, signal),
  });
}

/** One record's detail; no request without a valid identifier. */
export function useMockInterviewDetail(recordId: number | null) {
  return useQuery({
    queryKey: getMockInterviewDetailQueryKey(recordId ?? 0),
    enabled: recordId !== null,
    queryFn: ({ signal }) => fetchMockInterviewDetail(recordId!, signal),
  });
}
