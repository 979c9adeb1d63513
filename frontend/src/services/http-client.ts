/**
 * The HTTP client for all REST calls: JSON, cookies included, no time-out.
 * Each request carries the session headers its rule asks for (see
 * `SessionHeaderRule`); a 401 or 403 reply to a "rest" request signs the
 * user out locally. Loaded with the first request (`apiRequest`), so the
 * library stays out of the page's start.
 */
import axios, { AxiosHeaders } from "axios";
import { getAppConfig } from "@/config/app-config";
import { getAuthToken } from "./auth-token-store";
import { CLIENT_REGION, CLIENT_REGION_HEADER, clearRejectedSession, hasHttpStatus, SESSION_TOKEN_HEADER, type SessionHeaderRule } from "./session-headers";

export const apiClient = axios.create({
  baseURL: getAppConfig().API_BASE_URL,
  withCredentials: true,
  timeout: 0,
});

// The token is read per request, so a sign-in or sign-out takes effect on the
// next request without rebuilding the client.
apiClient.interceptors.request.use((config) => {
  if (config.sessionHeaders === "sign-out") {
    // false keeps the client from adding a content type of its own to the bodiless POST.
    config.headers = new AxiosHeaders({ "Jwt-Token": getAuthToken() ?? "", "Content-Type": false });
    return config;
  }
  const headers = AxiosHeaders.from(config.headers);
  headers.set(CLIENT_REGION_HEADER, CLIENT_REGION);
  const token = getAuthToken();
  if (token) headers.set(SESSION_TOKEN_HEADER, token);
  else headers.delete(SESSION_TOKEN_HEADER);
  config.headers = headers;
  return config;
});

apiClient.interceptors.response.use(
  (response) => response,
  (error: unknown) => {
    const rule = (error as { config?: { sessionHeaders?: SessionHeaderRule } } | null)?.config?.sessionHeaders ?? "rest";
    if (rule === "rest" && hasHttpStatus(error, 401, 403)) clearRejectedSession();
    return Promise.reject(error);
  },
);
