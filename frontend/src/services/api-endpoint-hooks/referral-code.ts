/**
 * GET /user/referral_code: the user's referral code. Apart from the user's
 * record, which the whole page reads from its start: this reply's schema
 * (and the schema library) load with the pages that show the code.
 */
import { useQuery, type QueryKey } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { getJson } from "./define-endpoint";

export const referralCodeUrl = "/user/referral_code";

const referralCodeReply = z.object({ code: z.string().nullish() }).loose();

/** The user's referral code is kept per user and never goes stale. */
export function getReferralCodeQueryKey(userId: number): QueryKey {
  return ["referral-code", userId];
}

/** GET /user/referral_code → the user's code, or "" when the service has none. */
export async function getUserReferralCode(signal?: AbortSignal): Promise<string> {
  const parsed = referralCodeReply.safeParse(await getJson<unknown>(referralCodeUrl, undefined, undefined, signal));
  return parsed.success ? (parsed.data.code ?? "").trim() : "";
}

/** The referral code of the user `userId`; asked only once that id is known. */
export function useUserReferralCode(userId: number | undefined) {
  return useQuery({
    queryKey: getReferralCodeQueryKey(userId ?? 0),
    queryFn: ({ signal }) => getUserReferralCode(signal),
    enabled: userId !== undefined,
    staleTime: Number.POSITIVE_INFINITY,
  });
}
