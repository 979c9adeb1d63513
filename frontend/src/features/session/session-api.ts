/** The service calls of session records. */
import { apiRequest } from "@/services/api-client";
import type { RecognitionLanguage } from "./recognition-languages";
import type { RecordStatusValue } from "./session-controller";
import type { StoredDetail } from "./stored-details";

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
  interview_type: 1;
}

export interface WrittenTestCreateBody {
  company: string;
  position: string;
  style_prompt: string;
  interview_type: 2;
}

export interface SessionRecordInfo {
  status: RecordStatusValue;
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

export interface SessionRecordDetail {
  info: SessionRecordInfo;
  language_code: string;
  details?: StoredDetail[];
  translations?: unknown[];
}

export interface ListPage<T> {
  list?: T[];
}

export interface ResumeEntry {
  id: number;
  name: string;
}
export const sessionRecordKey = (recordId: number) => [{ url: "/copilot/detail" }, { record_id: recordId }] as const;

export async function createSessionRecord(body: InterviewCreateBody | WrittenTestCreateBody, signal?: AbortSignal): Promise<number> {
  const reply = await apiRequest<{ record_id: number }>({ url: "/copilot/create", method: "POST", data: body, signal });
  return reply.data.record_id;
}

export async function fetchRecognitionLanguages(): Promise<RecognitionLanguage[]> {
  const reply = await apiRequest<{ languages?: RecognitionLanguage[] }>({ url: "/copilot/languages", method: "GET" });
  return reply.data.languages ?? [];
}

export async function fetchListPage<T>(url: "/resume/list"): Promise<T[]> {
  const reply = await apiRequest<ListPage<T>>({ url, method: "GET", params: { page: 1, size: 100 } });
  return reply.data.list ?? [];
}

export async function fetchSessionRecord(recordId: number): Promise<SessionRecordDetail> {
  const reply = await apiRequest<SessionRecordDetail>({ url: "/copilot/detail", method: "GET", params: { record_id: recordId } });
  return reply.data;
}

export const sessionServiceCalls = {
  start: async (recordId: number) => void (await apiRequest({ url: "/copilot/start", method: "POST", data: { record_id: recordId } })),
  finish: async (recordId: number) => void (await apiRequest({ url: "/copilot/finish", method: "POST", data: { record_id: recordId } })),
  updateTime: async (recordId: number) => void (await apiRequest({ url: "/copilot/update_time", method: "GET", params: { record_id: recordId } })),
};

export async function fetchShortToken(): Promise<string> {
  const reply = await apiRequest<{ short_token?: unknown }>({ url: "/login/generate_short_token", method: "GET" });
  if (typeof reply.data.short_token !== "string" || !reply.data.short_token) throw new Error("no short token");
  return reply.data.short_token;
}
