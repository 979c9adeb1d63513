/**
 * The sync viewer's own HTTP client: the service's base address, cookies,
 * the region header and the link's short token in "Short-Token". It never
 * sends the session token, and a refusal never signs anybody out.
 */
import axios, { type AxiosInstance } from "axios";
import { getAppConfig } from "@/config/app-config";
import { CLIENT_REGION, CLIENT_REGION_HEADER } from "@/services/api-client";

export const SHORT_TOKEN_HEADER = "Short-Token";

export function createShortTokenClient(shortToken: string | null, baseURL: string = getAppConfig().API_BASE_URL): AxiosInstance {
  const headers: Record<string, string> = { [CLIENT_REGION_HEADER]: CLIENT_REGION, "Content-Type": "application/json" };
  if (shortToken) headers[SHORT_TOKEN_HEADER] = shortToken;
  return axios.create({ baseURL, withCredentials: true, headers });
}
