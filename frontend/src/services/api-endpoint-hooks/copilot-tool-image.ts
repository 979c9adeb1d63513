/** GET /copilot/tool_image: a tool's result image, fetched through the service with the session's headers. */
import type { QueryKey } from "@tanstack/react-query";
import { apiRequest } from "../api-client";

export const toolImageUrl = "/copilot/tool_image";

/** Undoes the escapes a tool image address may arrive with ("\\u0026", "&amp;"). */
export function cleanToolImageUrl(value: string): string {
  return value.trim().replace(/\\{1,2}u0026/g, "&").replace(/&amp;/g, "&");
}

/** The key of one image; further headers (the sync viewer's short token) are part of it. */
export function getToolImageQueryKey(url: string, extraHeaders: Record<string, string> = {}): QueryKey {
  return [{ url: toolImageUrl }, { url: cleanToolImageUrl(url), headers: extraHeaders }];
}

export async function getToolImage(url: string, extraHeaders: Record<string, string> = {}, signal?: AbortSignal): Promise<Blob> {
  const reply = await apiRequest<Blob>({
    method: "GET",
    url: toolImageUrl,
    params: { url: cleanToolImageUrl(url) },
    headers: extraHeaders,
    responseType: "blob",
    signal,
  });
  return reply.data;
}

