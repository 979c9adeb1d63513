/**
 * Addresses of the session sync: the viewer link a phone opens, the host and
 * viewer sockets, and the short token that authorises both. The short token
 * is a 24-hour credential: it never goes into a log line.
 */
import { getAppConfig } from "@/config/app-config";
import { uiKey } from "@/i18n";
import { pageNavigation } from "@/lib/page-navigation";
import { apiRequest, CLIENT_REGION } from "@/services/api-client";
import { ClientError } from "@/services/error-messages";

export const SHORT_TOKEN_PATH = "/login/generate_short_token";
export const SYNC_HOST_PATH = "/copilot/sync_host";
export const SYNC_VIEWER_PATH = "/copilot/sync";
export const missingShortTokenText = "Missing short token";

/** The viewer page's address: the web app's origin, "/sync/<record id>", query `token`. */
export function buildSyncViewerUrl(appBaseUrl: string, recordId: string | number, shortToken: string): string {
  const url = new URL(`/sync/${encodeURIComponent(String(recordId))}`, `${appBaseUrl.replace(/\/+$/, "")}/`);
  url.searchParams.set("token", shortToken);
  return url.toString();
}

export function syncViewerUrl(recordId: string | number, shortToken: string): string {
  return buildSyncViewerUrl(getAppConfig().APP_BASE_URL, recordId, shortToken);
}

/** A fresh short token of the signed-in user (never cached). */
export async function fetchShortToken(): Promise<{ short_token?: unknown }> {
  const response = await apiRequest<{ short_token?: unknown }>({ url: SHORT_TOKEN_PATH, method: "GET" });
  return response.data ?? {};
}

/** Fetches a short token and builds the viewer link; a reply without a token fails. */
export async function createSyncViewerLink(recordId: string | number, fetchToken: () => Promise<{ short_token?: unknown }> = fetchShortToken): Promise<string> {
  const reply = await fetchToken();
  const token = reply?.short_token;
  if (typeof token !== "string" || token === "") throw new Error(missingShortTokenText);
  return syncViewerUrl(recordId, token);
}

export const failedToGetShortTokenText = "Failed to get the sync token";

/**
 * The narrow layout's sync button: this window becomes the record's viewer,
 * with a fresh short token (never a cached one). A reply without a token fails
 * with the keyed error.
 */
export async function openSyncViewerHere(
  recordId: string | number,
  fetchToken: () => Promise<{ short_token?: unknown }> = fetchShortToken,
  load: (address: string) => void = pageNavigation.load,
): Promise<void> {
  const token = (await fetchToken())?.short_token;
  if (typeof token !== "string" || token === "") throw new ClientError(failedToGetShortTokenText, uiKey("interview.sync.failedToGetShortToken"));
  load(syncViewerUrl(recordId, token));
}

function socketOrigin(apiBaseUrl: string): string {
  if (apiBaseUrl.startsWith("https://")) return `wss://${apiBaseUrl.slice(8)}`;
  if (apiBaseUrl.startsWith("http://")) return `ws://${apiBaseUrl.slice(7)}`;
  return apiBaseUrl;
}

/** The sync socket of the host ("host") or a viewer (absent). */
export function getWebSocketUrl(recordId: string, shortToken: string, endpoint?: "host", apiBaseUrl: string = getAppConfig().API_BASE_URL): string {
  const query = new URLSearchParams();
  query.set("record_id", recordId);
  query.set("short_token", shortToken);
  query.set("client_region", CLIENT_REGION);
  const path = endpoint === "host" ? SYNC_HOST_PATH : SYNC_VIEWER_PATH;
  return `${socketOrigin(apiBaseUrl.replace(/\/+$/, ""))}${path}?${query.toString()}`;
}
