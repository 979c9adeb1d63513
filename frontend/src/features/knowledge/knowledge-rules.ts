/**
 * The knowledge base's rules without React: group figures, the merged item
 * list, character counts, capacity, paging, file checks and the import
 * task's poll schedule.
 */
import { uiKey } from "@/i18n";
import type { DocumentChunk, KnowledgeGroup, KnowledgeQaItem, KnowledgeType } from "@/services/api-endpoint-hooks";

/** Items a group may hold. */
export const defaultKnowledgeItemLimit = 80;
/** Code points of one item (a pair's question and answer together). */
export const defaultKnowledgeCharLimit = 400;
/** Consecutive page numbers shown. */
export const pageWindowSize = 5;
export const qaImportFormats = ["xlsx", "xls", "csv"] as const;
export const documentImportFormats = ["docx", "doc", "pdf"] as const;
export const qaTemplateFormats = ["xlsx", "csv"] as const;
/** The largest import file the drop zone states, and the text it states it with. */
export const importMaxBytes = 10 * 1024 * 1024;
export const importMaxSizeText = "10 MB";
/** Import task polling: the first poll, the next after a reply, the next after a failed poll (ms). */
export const importPollFirstMs = 800;
export const importPollNextMs = 1500;
export const importPollRetryMs = 3000;

export function knowledgeTypeOf(type: unknown): KnowledgeType {
  return type === "document" ? "document" : "qa";
}

export interface KnowledgeGroupStats {
  contentCount: number;
  qaCount: number;
  chunkCount: number;
  lastActivityAt: number;
}

export function knowledgeGroupStats(group: KnowledgeGroup): KnowledgeGroupStats {
  const qaCount = group.qa_count ?? 0;
  const chunkCount = group.chunk_count ?? 0;
  return {
    contentCount: group.content_count ?? qaCount + chunkCount,
    qaCount,
    chunkCount,
    lastActivityAt: group.last_content_updated_at || group.updated_at || group.created_at || 0,
  };
}

/** The count of the group's own kind: pieces for a document group, pairs for a qa group. */
export function itemCountOf(group: KnowledgeGroup): number {
  const stats = knowledgeGroupStats(group);
  return knowledgeTypeOf(group.knowledge_type) === "document" ? stats.chunkCount : stats.qaCount;
}

export type KnowledgeSort = "recent" | "created" | "name";

export function filterSortKnowledgeGroups(groups: readonly KnowledgeGroup[], search: string, sort: KnowledgeSort): KnowledgeGroup[] {
  const needle = search.trim().toLowerCase();
  const kept = groups.filter((g) => !needle || g.group_name.toLowerCase().includes(needle));
  const by: Record<KnowledgeSort, (a: KnowledgeGroup, b: KnowledgeGroup) => number> = {
    recent: (a, b) => knowledgeGroupStats(b).lastActivityAt - knowledgeGroupStats(a).lastActivityAt,
    created: (a, b) => (b.created_at ?? 0) - (a.created_at ?? 0),
    name: (a, b) => a.group_name.localeCompare(b.group_name),
  };
  return [...kept].sort(by[sort]);
}

export interface KnowledgeItem {
  id: number;
  key: string;
  type: "qa" | "chunk";
  title: string;
  body: string;
  updatedAt: number;
  searchText: string;
}

export function mergeKnowledgeItems(qa: readonly KnowledgeQaItem[], chunks: readonly DocumentChunk[]): KnowledgeItem[] {
  const items: KnowledgeItem[] = [
    ...qa.map((q) => ({ id: q.id, type: "qa" as const, title: q.question.trim(), body: q.answer.trim(), updatedAt: q.updated_at ?? 0 })),
    ...chunks.map((c) => ({ id: c.id, type: "chunk" as const, title: "", body: c.content.trim(), updatedAt: c.updated_at ?? 0 })),
  ].map((item) => ({ ...item, key: `${item.type}-${item.id}`, searchText: [item.title, item.body, item.type].join(" ").toLowerCase() }));
  return items.sort((a, b) => b.updatedAt - a.updatedAt);
}

/** Unicode code points: a character outside the basic plane counts once. */
export function charCount(text: string): number {
  return [...text].length;
}

export function qaCharCount(question: string, answer: string): number {
  return charCount(question.trim()) + charCount(answer.trim());
}

/** The first `limit` code points of the text. */
export function cutToChars(text: string, limit = defaultKnowledgeCharLimit): string {
  const chars = [...text];
  return chars.length > limit ? chars.slice(0, limit).join("") : text;
}

export function remainingCapacity(current: number, limit = defaultKnowledgeItemLimit): number {
  return Math.max(limit - current, 0);
}

export function pageCountOf(total: number, size: number): number {
  if (!(typeof total === "number" && total > 0)) return 1;
  return Math.max(1, Math.ceil(total / size));
}

/** At most `width` consecutive page numbers around the current one. */
export function pageWindow(current: number, pages: number, width = pageWindowSize): number[] {
  const n = Math.min(pages, width);
  const first = Math.min(Math.max(1, current - Math.floor(n / 2)), Math.max(1, pages - n + 1));
  return Array.from({ length: n }, (_, i) => first + i);
}

/** The text after the last ".", in lower case ("" without a dot). */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function acceptedImportFormats(type: KnowledgeType): readonly string[] {
  return type === "document" ? documentImportFormats : qaImportFormats;
}

export function isAcceptedImportFile(name: string, type: KnowledgeType): boolean {
  return acceptedImportFormats(type).includes(fileExtension(name));
}

export function formatFileSize(bytes: number): string {
  if (!bytes || bytes <= 0) return "0 KB";
  if (bytes < 1024) return `${bytes} B`;
  const kb = bytes / 1024;
  if (kb < 10) return `${kb.toFixed(1)} KB`;
  if (kb < 1024) return `${Math.round(kb)} KB`;
  return `${(kb / 1024).toFixed(1)} MB`;
}

/** Progress of an import task as a whole percentage, 0 to 100 (0 when the total is 0). */
export function importProgressPercent(processed: number, total: number): number {
  if (!total || total <= 0) return 0;
  return Math.min(100, Math.round((processed / total) * 100));
}

/** Which notice an empty item list shows, and whether it offers the add and import actions. */
export function knowledgeEmptyState(type: KnowledgeType, searching: boolean) {
  if (searching) return { title: type === "qa" ? uiKey("knowledge.detail.empty.noSearchQaResults") : uiKey("knowledge.detail.empty.noSearchChunkResults"), actions: false };
  return { title: type === "qa" ? uiKey("knowledge.detail.empty.qaTitle") : uiKey("knowledge.detail.empty.chunkTitle"), actions: true };
}
