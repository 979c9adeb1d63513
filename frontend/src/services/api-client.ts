/**
 * The service client: base addresses, the client-region marker, the request
 * function the endpoint hooks call (through the one HTTP client of
 * ./http-client, with its header rules and its reaction to 401 and 403), and
 * the headers that streamed requests made outside the client send themselves.
 * The header names and rules live in ./session-headers, which the HTTP client
 * reads too.
 */
import type { AxiosError, AxiosRequestConfig, AxiosResponse } from "axios";
import { getAppConfig, type AppConfig } from "@/config/app-config";
import { getAuthToken } from "./auth-token-store";
import { CLIENT_REGION, CLIENT_REGION_HEADER, SESSION_TOKEN_HEADER } from "./session-headers";

export { getAppConfig, type AppConfig };
export {
  CLIENT_REGION,
  CLIENT_REGION_HEADER,
  clearRejectedSession,
  hasHttpStatus,
  SESSION_CLEANUP_RETRY_WARNING,
  SESSION_TOKEN_HEADER,
  type SessionHeaderRule,
} from "./session-headers";

/** The service's error reply. `code` keys the error-code catalogue of the interface texts. */
export interface ApiErrorBody {
  code: number;
  message: string;
}

/** The session token or null (the same as `getAuthToken`), where addresses or headers are built by hand. */
export function currentAuthToken(): string | null {
  return getAuthToken();
}

export function getClientRegion(): string {
  return CLIENT_REGION;
}

export function clientRegionHeaders(): Record<string, string> {
  return { [CLIENT_REGION_HEADER]: CLIENT_REGION };
}

/** Sets the query key `client_region` on the given address (the same object). */
export function withClientRegionParam(url: URL): URL {
  url.searchParams.set("client_region", CLIENT_REGION);
  return url;
}

/** The region header and, when signed in, the session token header, for streamed requests. */
export function buildAuthHeaders(): Record<string, string> {
  const headers = clientRegionHeaders();
  const token = getAuthToken();
  if (token) headers[SESSION_TOKEN_HEADER] = token;
  return headers;
}

/** A request description: a path under the base address, query `params`, JSON body `data`, further client options. */
export type ApiRequestConfig<D = unknown> = AxiosRequestConfig<D> & { url: string };

/**
 * Sends one REST request through the HTTP client; rejects with the client's
 * error. The client's library is loaded with the first request: the start
 * of the page sends none before its first frame.
 */
export async function apiRequest<T = unknown, D = unknown>(config: ApiRequestConfig<D>): Promise<AxiosResponse<T, D>> {
  const { apiClient } = await import("./http-client");
  return apiClient.request<T, AxiosResponse<T, D>, D>(config);
}

/** Whether a failure came from the HTTP client (as opposed to any other error): the client marks each of its errors. */
export function isHttpClientError(error: unknown): error is AxiosError<unknown> {
  return typeof error === "object" && error !== null && (error as { isAxiosError?: unknown }).isAxiosError === true;
}
