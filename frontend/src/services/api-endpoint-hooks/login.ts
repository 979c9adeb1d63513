/** GET /login/generate_short_token: the short token of the sync sockets and viewer links. */
import type { QueryKey } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { endpointQueryKey, getJson } from "./define-endpoint";

export const generateShortTokenUrl = "/login/generate_short_token";

export const shortTokenReplySchema = z.object({ short_token: z.string().min(1) });

export function getGenerateShortTokenQueryKey(): QueryKey {
  return endpointQueryKey(generateShortTokenUrl);
}

/** Resolves to the short token; a reply without one rejects. */
export async function getGenerateShortToken(signal?: AbortSignal): Promise<string> {
  const reply = shortTokenReplySchema.safeParse(await getJson<unknown>(generateShortTokenUrl, undefined, undefined, signal));
  if (!reply.success) throw new Error("no short token");
  return reply.data.short_token;
}
