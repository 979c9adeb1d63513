/** The hot-word endpoints: libraries (groups) and their words. */
import { useMutation, useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { endpointQueryKey, getJson, postJson, useEndpointMutation } from "./define-endpoint";
import { fetchEveryPage } from "./knowledge";

export interface HotwordGroup {
  id: number;
  group_name: string;
  word_count?: number;
  pinned_count?: number;
  /** False means the library is disabled. */
  enabled?: boolean;
  last_used_at?: number;
  updated_at?: number;
  created_at?: number;
}

export interface Hotword {
  word: string;
  pinned?: boolean;
}

export const hotwordGroupListUrl = "/hotword/group/list";
export const hotwordListUrl = "/hotword/list";
/** Libraries asked for per request; the list reads page after page until the service has no more. */
export const hotwordGroupPageSize = 100;

/** The head of every cached library list (any keyword): invalidating it refreshes them all. */
export function hotwordGroupListKeyHead(): QueryKey {
  return endpointQueryKey(hotwordGroupListUrl);
}

export function hotwordGroupListKey(keyword = ""): QueryKey {
  return endpointQueryKey(hotwordGroupListUrl, keyword ? { all: true, keyword } : { all: true });
}

export function fetchHotwordGroups(keyword = "", signal?: AbortSignal): Promise<HotwordGroup[]> {
  return fetchEveryPage(
    (page) => {
      const query: Record<string, unknown> = { page, size: hotwordGroupPageSize };
      if (keyword) query.keyword = keyword;
      return getJson<{ list?: HotwordGroup[]; count?: number }>(hotwordGroupListUrl, query, undefined, signal);
    },
    hotwordGroupPageSize,
  );
}

/** All of the user's libraries matching the keyword (every page); the keyword is left out when empty. */
export function useHotwordGroups(keyword = "", enabled = true) {
  return useQuery({ queryKey: hotwordGroupListKey(keyword), queryFn: ({ signal }) => fetchHotwordGroups(keyword, signal), enabled });
}

export function hotwordListKey(groupId: number): QueryKey {
  return endpointQueryKey(hotwordListUrl, { group_id: groupId });
}

/** The words of a library; asked for only for a finite id above 0. */
export function useHotwords(groupId: number) {
  return useQuery({
    queryKey: hotwordListKey(groupId),
    enabled: Number.isFinite(groupId) && groupId > 0,
    queryFn: ({ signal }) => getJson<{ list?: Hotword[] }>(hotwordListUrl, { group_id: groupId }, undefined, signal),
  });
}

function useHotwordMutation<TBody, TData = unknown>(url: string, refreshWords: boolean) {
  const client = useQueryClient();
  return useEndpointMutation<TData, TBody>(url, {
    mutation: {
      meta: { handlesOwnErrors: true },
      onSuccess: async () => {
        await client.invalidateQueries({ queryKey: hotwordGroupListKeyHead() });
        if (refreshWords) await client.invalidateQueries({ queryKey: endpointQueryKey(hotwordListUrl) });
      },
    },
  });
}

export type UpsertHotwordGroupBody = { group_name: string } | { id: number; group_name: string };
export const useUpsertHotwordGroup = () => useHotwordMutation<UpsertHotwordGroupBody, { id: number }>("/hotword/group/upsert", false);
export const useDeleteHotwordGroup = () => useHotwordMutation<{ id: number }>("/hotword/group/delete", false);
export interface SaveHotwordLibraryBody {
  group_id: number;
  /** Words of the saved list that the new list no longer holds. */
  removed: string[];
  /** The whole new list. */
  words: { word: string; pinned: boolean }[];
}

/**
 * Saves a library's word list: the removed words are deleted first, so a
 * failure before the upsert leaves the library as it was, then the whole
 * list is sent. The library and its words are read again after the whole
 * save, not after each step.
 */
export function useSaveHotwordLibrary() {
  const client = useQueryClient();
  return useMutation({
    meta: { handlesOwnErrors: true },
    mutationFn: async ({ group_id, removed, words }: SaveHotwordLibraryBody) => {
      if (removed.length > 0) await postJson("/hotword/delete", { group_id, words: removed }, undefined);
      await postJson("/hotword/batch_upsert", { group_id, words }, undefined);
    },
    onSuccess: async (_, { group_id }) => {
      await Promise.all([client.invalidateQueries({ queryKey: hotwordListKey(group_id) }), client.invalidateQueries({ queryKey: hotwordGroupListKeyHead() })]);
    },
  });
}
