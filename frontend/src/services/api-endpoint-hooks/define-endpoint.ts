/**
 * Building blocks of the endpoint hooks: one module per REST endpoint wraps
 * `apiRequest` for the server-state cache with a query-key function, an
 * options builder and a hook (GET), or a mutation hook (POST). Every hook
 * resolves to the reply body.
 *
 * Query keys start with {url: the path template} (plus `params` for a path
 * with parameters), followed by the query parameters when there are any, so
 * invalidating [{url}] reaches every cached page of an endpoint.
 */
import {
  useMutation,
  useQuery,
  type QueryFunctionContext,
  type QueryKey,
  type UseMutationOptions,
  type UseMutationResult,
  type UseQueryOptions,
  type UseQueryResult,
} from "@tanstack/react-query";
import type { AxiosRequestConfig } from "axios";
import { apiRequest } from "../api-client";

/** Client options merged into the request (headers, time-out, …). */
export type EndpointClientOptions = Omit<AxiosRequestConfig, "url" | "method" | "params" | "data">;

export interface EndpointKeyHead {
  url: string;
  params?: Record<string, string | number>;
}

export interface QueryHookOptions<TData> {
  /** Overrides the cache options (and may replace the key). */
  query?: Partial<UseQueryOptions<TData, unknown, TData, QueryKey>>;
  /** Merged into the request. */
  client?: EndpointClientOptions;
}

export interface MutationHookOptions<TData, TBody> {
  mutation?: Omit<UseMutationOptions<TData, unknown, TBody>, "mutationFn">;
  client?: EndpointClientOptions;
}

/** Fills ":name" segments of a path template. */
export function fillPathTemplate(template: string, params: Record<string, string | number> | undefined): string {
  return template.replace(/:([A-Za-z_][A-Za-z0-9_]*)/g, (whole, name: string) => {
    const value = params?.[name];
    return value === undefined ? whole : encodeURIComponent(String(value));
  });
}

/** Query key of a GET endpoint without path parameters. */
export function endpointQueryKey(url: string, query?: Record<string, unknown>): QueryKey {
  return query === undefined ? [{ url }] : [{ url }, query];
}

/** Sends a GET and resolves to the reply body. */
export async function getJson<TData>(
  url: string,
  query: Record<string, unknown> | undefined,
  client: EndpointClientOptions | undefined,
  signal?: AbortSignal,
): Promise<TData> {
  const response = await apiRequest<TData>({ ...client, method: "GET", url, params: query, signal: signal ?? client?.signal });
  return response.data;
}

/** Sends a POST with a JSON body and resolves to the reply body. */
export async function postJson<TData, TBody>(url: string, body: TBody, client: EndpointClientOptions | undefined): Promise<TData> {
  const response = await apiRequest<TData, TBody>({ ...client, method: "POST", url, data: body });
  return response.data;
}

export interface QueryOptionsResult<TData> extends UseQueryOptions<TData, unknown, TData, QueryKey> {
  queryKey: QueryKey;
  queryFn: (context: QueryFunctionContext) => Promise<TData>;
}

export function buildQueryOptions<TData>(
  defaultKey: QueryKey,
  fetcher: (client: EndpointClientOptions | undefined, signal: AbortSignal) => Promise<TData>,
  options: QueryHookOptions<TData> | undefined,
): QueryOptionsResult<TData> {
  return {
    ...options?.query,
    queryKey: options?.query?.queryKey ?? defaultKey,
    queryFn: ({ signal }) => fetcher(options?.client, signal),
  };
}

export type QueryHookResult<TData> = UseQueryResult<TData, unknown> & { queryKey: QueryKey };

export function useEndpointQuery<TData>(options: QueryOptionsResult<TData>): QueryHookResult<TData> {
  const result = useQuery(options);
  return Object.assign(result, { queryKey: options.queryKey });
}

export function useEndpointMutation<TData, TBody>(
  url: string,
  options: MutationHookOptions<TData, TBody> | undefined,
): UseMutationResult<TData, unknown, TBody> {
  return useMutation({ ...options?.mutation, mutationFn: (body: TBody) => postJson<TData, TBody>(url, body, options?.client) });
}
