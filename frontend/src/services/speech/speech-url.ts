/**
 * Addresses and small helpers of the recognition control stream.
 *
 * The stream address carries the session token in its query (the service
 * authorises the socket by it), so it is never written to the console.
 */
import { getAppConfig } from "@/config/app-config";
import { CLIENT_REGION } from "@/services/api-client";
import { getAuthToken } from "@/services/auth-token-store";
import { isRecord } from "@/lib/is-record";

export const ASR_STREAM_PATH = "/asr/stream";

export interface AsrStreamOptions {
  /** Recognition language code such as "en-US". */
  languageCode?: string | null;
  /** The record's language name as stored on the record. */
  language?: string | null;
  recordId?: number | string | null;
  /** Only the mock interview sets it ("mock"). */
  speechScene?: string | null;
  /** The job position text. */
  position?: string | null;
}

/** The socket origin of the service: https → wss, http → ws, anything else gets ws:// in front. */
export function speechSocketBaseUrl(apiBaseUrl: string = getAppConfig().API_BASE_URL): string {
  if (apiBaseUrl.startsWith("https://")) return `wss://${apiBaseUrl.slice("https://".length)}`;
  if (apiBaseUrl.startsWith("http://")) return `ws://${apiBaseUrl.slice("http://".length)}`;
  return `ws://${apiBaseUrl}`;
}

/**
 * The control stream's address; query keys in a fixed order, each only when
 * its value is non-empty: client_region, token, language_code, language,
 * record_id, speech_scene, position. The token is read now.
 */
export function asrStreamUrl(options: AsrStreamOptions = {}, apiBaseUrl?: string): string {
  const query = new URLSearchParams();
  const add = (key: string, value: unknown) => {
    if (value === null || value === undefined) return;
    const text = String(value);
    if (text !== "") query.append(key, text);
  };
  add("client_region", CLIENT_REGION);
  add("token", getAuthToken());
  add("language_code", options.languageCode);
  add("language", options.language);
  add("record_id", options.recordId);
  add("speech_scene", options.speechScene);
  add("position", options.position);
  return `${speechSocketBaseUrl(apiBaseUrl)}${ASR_STREAM_PATH}?${query.toString()}`;
}

const HEX_DIGITS = "1234567890abcdef";

/** 32 random characters of "1234567890abcdef": the live session's task identifiers and sentence prefixes. */
export function newHexTaskId(): string {
  const bytes = new Uint8Array(32);
  globalThis.crypto.getRandomValues(bytes);
  let out = "";
  for (const byte of bytes) out += HEX_DIGITS[byte & 15];
  return out;
}

/** The parsed value, or null when the text is not JSON. */
export function parseJsonOrNull(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** The event of a service message: `header.event`, or a top-level `event`. */
export function controlEventOf(message: Record<string, unknown>): string | undefined {
  const header = isRecord(message.header) ? message.header : undefined;
  const event = header?.event ?? message.event;
  return typeof event === "string" ? event : undefined;
}
