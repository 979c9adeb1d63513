/** GET /user/info: the signed-in user's record; GET /user/referral_code: the user's referral code. */
import { useQuery, type QueryKey } from "@tanstack/react-query";
import { z } from "@/lib/schema";
import { buildQueryOptions, endpointQueryKey, getJson, useEndpointQuery, type EndpointClientOptions, type QueryHookOptions } from "./define-endpoint";

/** The signed-in user's record. */
export interface UserInfo {
  user_id: number;
  user_name: string;
}

export const userInfoUrl = "/user/info";

export function getUserInfoQueryKey(): QueryKey {
  return endpointQueryKey(userInfoUrl);
}

export function getUserInfo(client?: EndpointClientOptions, signal?: AbortSignal): Promise<UserInfo> {
  return getJson<UserInfo>(userInfoUrl, undefined, client, signal);
}

export function getUserInfoQueryOptions(options?: QueryHookOptions<UserInfo>) {
  return buildQueryOptions(getUserInfoQueryKey(), (client, signal) => getUserInfo(client, signal), options);
}

export function useUserInfo(options?: QueryHookOptions<UserInfo>) {
  return useEndpointQuery(getUserInfoQueryOptions(options));
}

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
