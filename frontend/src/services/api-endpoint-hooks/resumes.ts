/** GET /resume/list: the user's resumes, all in one reply under `resume`. */
import type { QueryKey } from "@tanstack/react-query";
import { endpointQueryKey, getJson } from "./define-endpoint";

/** A resume as the lists show it. */
export interface ResumeEntry {
  id: number;
  name: string;
}

export const resumeListUrl = "/resume/list";

export function getResumeListQueryKey(): QueryKey {
  return endpointQueryKey(resumeListUrl);
}

export async function getResumeList(signal?: AbortSignal): Promise<ResumeEntry[]> {
  const reply = await getJson<{ resume?: ResumeEntry[] }>(resumeListUrl, undefined, undefined, signal);
  return reply.resume ?? [];
}
