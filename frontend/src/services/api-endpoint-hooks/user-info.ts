/** GET /user/info: the signed-in user's record (the referral code is ./referral-code). */
import type { QueryKey } from "@tanstack/react-query";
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
