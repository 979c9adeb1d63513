/**
 * The knowledge base's endpoints: groups, their question-answer pairs and
 * document pieces, and imports (template, preview, confirm, task status).
 */
import { keepPreviousData, useQuery, useQueryClient, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { apiRequest } from "../api-client";
import { endpointQueryKey, getJson, postJson, useEndpointMutation } from "./define-endpoint";

export type KnowledgeType = "qa" | "document";

export interface KnowledgeGroup {
  id: number;
  group_name: string;
  knowledge_type: KnowledgeType | string;
  qa_count?: number;
  chunk_count?: number;
  content_count?: number;
  last_content_updated_at?: number;
  updated_at?: number;
  created_at?: number;
}

export interface KnowledgeQaItem {
  id: number;
  question: string;
  answer: string;
  updated_at?: number;
}

export interface DocumentChunk {
  id: number;
  content: string;
  updated_at?: number;
}

export interface KnowledgeList<T> {
  list?: T[];
  total?: number;
}

export interface KnowledgeImportPreview {
  type: KnowledgeType;
  source_file_name: string;
  qa_pairs?: { question: string; answer: string }[];
  chunks?: { content: string }[];
  warnings?: string[];
}

export interface KnowledgeImportResult {
  inserted_count?: number;
  failed_items?: unknown[];
  task_id?: string;
  status?: KnowledgeImportStatus;
  total_count?: number;
}

export type KnowledgeImportStatus = "running" | "success" | "failed";

export interface KnowledgeImportTask {
  task_id: string;
  status: KnowledgeImportStatus;
  processed_count?: number;
  total_count?: number;
  inserted_count?: number;
  failed_items?: unknown[];
  error_message?: string;
}

export const knowledgeGroupListUrl = "/knowledge/group/list";
export const knowledgeQaListUrl = "/knowledge/qa/list";
export const knowledgeChunkListUrl = "/knowledge/document/chunk/list";
/** Groups asked for per request; the list reads page after page until the service has no more. */
export const knowledgeGroupPageSize = 100;
/** Items per page of a group. */
export const knowledgePageSize = 10;

/**
 * Every page of a paged list, from page 1 until a page comes back short or
 * empty, or the reported total is reached.
 */
export async function fetchEveryPage<T>(
  fetchPage: (page: number) => Promise<{ list?: T[]; total?: number; count?: number }>,
  size: number,
): Promise<T[]> {
  const all: T[] = [];
  for (let page = 1; ; page++) {
    const reply = await fetchPage(page);
    const list = reply.list ?? [];
    all.push(...list);
    const total = reply.total ?? reply.count;
    if (list.length < size || (typeof total === "number" && all.length >= total)) return all;
  }
}

export function knowledgeGroupListKey(): QueryKey {
  return endpointQueryKey(knowledgeGroupListUrl, { all: true });
}

export function fetchKnowledgeGroups(signal?: AbortSignal): Promise<KnowledgeGroup[]> {
  return fetchEveryPage(
    (page) => getJson<KnowledgeList<KnowledgeGroup>>(knowledgeGroupListUrl, { page, size: knowledgeGroupPageSize }, undefined, signal),
    knowledgeGroupPageSize,
  );
}

/** All of the user's groups (every page). */
export function useKnowledgeGroups(enabled = true) {
  return useQuery({ queryKey: knowledgeGroupListKey(), queryFn: ({ signal }) => fetchKnowledgeGroups(signal), enabled });
}

export interface KnowledgeItemQuery {
  groupId: number;
  type: KnowledgeType;
  page: number;
  keyword: string;
}

export function knowledgeItemsKey(q: KnowledgeItemQuery): QueryKey {
  const query: Record<string, unknown> = { page: q.page, size: knowledgePageSize, group_id: q.groupId };
  if (q.keyword) query.keyword = q.keyword;
  return endpointQueryKey(q.type === "qa" ? knowledgeQaListUrl : knowledgeChunkListUrl, query);
}

/** One page of a group's pairs or pieces; `keyword` only when not empty. */
export function useKnowledgeItems(q: KnowledgeItemQuery, enabled: boolean) {
  const key = knowledgeItemsKey(q);
  return useQuery({
    queryKey: key,
    enabled,
    placeholderData: keepPreviousData,
    queryFn: ({ signal }) =>
      getJson<KnowledgeList<KnowledgeQaItem | DocumentChunk>>(
        q.type === "qa" ? knowledgeQaListUrl : knowledgeChunkListUrl,
        (key[1] ?? {}) as Record<string, unknown>,
        undefined,
        signal,
      ),
  });
}

/** Marks the group list and every item list stale, so what is shown is read again. */
export function invalidateKnowledge(client: QueryClient): Promise<void> {
  return Promise.all([
    client.invalidateQueries({ queryKey: endpointQueryKey(knowledgeGroupListUrl) }),
    client.invalidateQueries({ queryKey: endpointQueryKey(knowledgeQaListUrl) }),
    client.invalidateQueries({ queryKey: endpointQueryKey(knowledgeChunkListUrl) }),
  ]).then(() => undefined);
}

/** A POST of the knowledge base that refreshes the lists after it succeeds. */
function useKnowledgeMutation<TBody, TData = unknown>(url: string) {
  const client = useQueryClient();
  return useEndpointMutation<TData, TBody>(url, {
    mutation: { meta: { handlesOwnErrors: true }, onSuccess: () => invalidateKnowledge(client) },
  });
}

export type UpsertKnowledgeGroupBody = { id: 0; group_name: string; knowledge_type: KnowledgeType } | { id: number; group_name: string };
export const useUpsertKnowledgeGroup = () => useKnowledgeMutation<UpsertKnowledgeGroupBody, { id: number }>("/knowledge/group/upsert");
export const useDeleteKnowledgeGroup = () => useKnowledgeMutation<{ id: number }>("/knowledge/group/delete");
export const useInsertKnowledgeQa = () => useKnowledgeMutation<{ group_id: number; question: string; answer: string }>("/knowledge/qa/insert");
export const useUpsertKnowledgeQa = () => useKnowledgeMutation<{ id: number; question: string; answer: string }>("/knowledge/qa/upsert");
export const useDeleteKnowledgeQa = () => useKnowledgeMutation<{ ids: number[] }>("/knowledge/qa/delete");
export const useUpsertDocumentChunk = () => useKnowledgeMutation<{ group_id: number; content: string } | { id: number; content: string }>("/knowledge/document/chunk/upsert");
export const useDeleteDocumentChunk = () => useKnowledgeMutation<{ ids: number[] }>("/knowledge/document/chunk/delete");

/** The question template's bytes, as a file to save. */
export async function downloadKnowledgeTemplate(format: "xlsx" | "csv"): Promise<Blob> {
  const reply = await apiRequest<Blob>({ url: "/knowledge/import/template", method: "GET", params: { format }, responseType: "blob" });
  return reply.data;
}

/** Posts the file as multipart form data; the client sets the multipart type and boundary itself. */
export async function previewKnowledgeImport(file: File, groupId: number): Promise<KnowledgeImportPreview> {
  const form = new FormData();
  form.append("file", file);
  form.append("group_id", String(groupId));
  const reply = await apiRequest<KnowledgeImportPreview>({ url: "/knowledge/import/preview", method: "POST", data: form });
  return reply.data;
}

export interface KnowledgeImportConfirmBody {
  group_id: number;
  type: KnowledgeType;
  source_file_name: string;
  qa_pairs?: { question: string; answer: string }[];
  chunks?: { content: string }[];
}

export function confirmKnowledgeImport(body: KnowledgeImportConfirmBody): Promise<KnowledgeImportResult> {
  return postJson<KnowledgeImportResult, KnowledgeImportConfirmBody>("/knowledge/import/confirm", body, undefined);
}

export function fetchKnowledgeImportTask(taskId: string, signal?: AbortSignal): Promise<KnowledgeImportTask> {
  return getJson<KnowledgeImportTask>("/knowledge/import/task", { task_id: taskId }, undefined, signal);
}
