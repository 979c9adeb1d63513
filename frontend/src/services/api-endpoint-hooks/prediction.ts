/** The preparation-guide endpoints: create a guide, the list of guides, one guide with its questions. */
import { useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { endpointQueryKey, fillPathTemplate, getJson, useEndpointMutation } from "./define-endpoint";

/** The statuses the service moves a guide through. */
export const PredictionStatus = { queued: 1, preparing: 2, ready: 3, failed: 4 } as const;

export const predictionPageSize = 10;
export const predictionPollMs = 5000;

/** Whether the service is still working on a guide of this status (queued or preparing). */
export function isPredictionActive(status: unknown): boolean {
  return status === PredictionStatus.queued || status === PredictionStatus.preparing;
}

export interface PredictionRecord {
  id: number;
  status: number;
  resume_name: string;
  job_desc: string;
  created_at: string;
  finished_at: string;
  question_count: number;
  /** As the service sends them; read with `normalizePredictedQuestions`. */
  questions: unknown;
  error_message: string;
}

const recordSchema = z
  .object({
    id: z.number(),
    status: z.number().nullish(),
    resume_name: z.string().nullish(),
    job_desc: z.string().nullish(),
    created_at: z.string().nullish(),
    finished_at: z.string().nullish(),
    question_count: z.number().nullish(),
    questions: z.unknown().optional(),
    error_message: z.string().nullish(),
  })
  .loose();

function readRecord(value: unknown): PredictionRecord | null {
  const parsed = recordSchema.safeParse(value);
  if (!parsed.success) return null;
  const r = parsed.data;
  return {
    id: r.id,
    status: r.status ?? 0,
    resume_name: r.resume_name ?? "",
    job_desc: r.job_desc ?? "",
    created_at: r.created_at ?? "",
    finished_at: r.finished_at ?? "",
    question_count: r.question_count ?? 0,
    questions: r.questions,
    error_message: r.error_message ?? "",
  };
}

const pageSchema = z.object({ list: z.array(z.unknown()).nullish(), total: z.number().nullish() }).loose();

const predictionRecordListUrl = "/prediction/record";
const predictionRecordDetailUrl = "/prediction/:id/detail";

export function predictionRecordsKey(page: number, size = predictionPageSize): QueryKey {
  return endpointQueryKey(predictionRecordListUrl, { page, size });
}
export function predictionRecordKey(id: string): QueryKey {
  return [{ url: predictionRecordDetailUrl, params: { id } }];
}

/** One page of guides; reloads every 5 s while a guide on it is active. */
export interface PredictionPage {
  list: PredictionRecord[];
  total: number;
}

export function usePredictionRecords(page: number, enabled = true, size = predictionPageSize) {
  return useQuery<PredictionPage>({
    queryKey: predictionRecordsKey(page, size),
    enabled,
    placeholderData: (previous) => previous,
    queryFn: async ({ signal }) => {
      const parsed = pageSchema.safeParse(await getJson<unknown>(predictionRecordListUrl, { page, size }, undefined, signal));
      const list = parsed.success ? (parsed.data.list ?? []).flatMap((item) => readRecord(item) ?? []) : [];
      return { list, total: parsed.success ? (parsed.data.total ?? list.length) : 0 };
    },
    refetchInterval: (query) => (query.state.data?.list.some((r) => isPredictionActive(r.status)) ? predictionPollMs : false),
  });
}

/** One guide (only with an id); reloads every 5 s while it is active. */
export function usePredictionRecord(id: string | null) {
  return useQuery({
    queryKey: predictionRecordKey(id ?? ""),
    enabled: id !== null,
    queryFn: async ({ signal }): Promise<PredictionRecord | null> => readRecord(await getJson<unknown>(fillPathTemplate(predictionRecordDetailUrl, { id: id ?? "" }), undefined, undefined, signal)),
    refetchInterval: (query) => (isPredictionActive(query.state.data?.status) ? predictionPollMs : false),
  });
}

const createReply = z.object({ record_id: z.number() }).loose();

/** The new guide's id from the reply, or null when it carries none. */
export function createdGuideId(reply: unknown): number | null {
  const parsed = createReply.safeParse(reply);
  return parsed.success ? parsed.data.record_id : null;
}

export function useCreatePrediction(resumeId: number | undefined) {
  const client = useQueryClient();
  return useEndpointMutation<unknown, { jd?: string }>(`/prediction/${resumeId ?? 0}/predict`, {
    mutation: {
      onSuccess: async () => {
        await client.invalidateQueries({ queryKey: endpointQueryKey(predictionRecordListUrl) });
      },
    },
  });
}

const predictedListReply = z.object({ data: z.array(z.unknown()) }).loose();

export interface PredictedAnswer {
  question: string;
  answer: string;
}

/** Raised when a prediction reply carries no `data` list of questions. */
export class InvalidPredictionReplyError extends Error {
  constructor() {
    super("Invalid API response format");
  }
}

/**
 * The questions of the single-step prediction reply ({data: [{question,
 * answer}]}); a reply without such a list fails. Entries without a question
 * text are dropped.
 */
export function predictedAnswersOf(reply: unknown): PredictedAnswer[] {
  const parsed = predictedListReply.safeParse(reply);
  if (!parsed.success) throw new InvalidPredictionReplyError();
  return parsed.data.data.flatMap((item) => {
    const entry = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    const question = typeof entry.question === "string" ? entry.question.trim() : "";
    return question ? [{ question, answer: typeof entry.answer === "string" ? entry.answer : "" }] : [];
  });
}

/**
 * The older single-step prediction: the same request as a new guide, whose
 * reply is read for its questions. Its page shows its own error toast.
 */
export function usePredictQuestions(resumeId: number | undefined) {
  return useEndpointMutation<unknown, { jd?: string }>(`/prediction/${resumeId ?? 0}/predict`, { mutation: { meta: { handlesOwnErrors: true } } });
}
