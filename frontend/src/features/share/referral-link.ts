import { getAppConfig } from "@/config/app-config";

/**
 * The user's referral link: the web application's home page with the code
 * in `ref`. The code is the service's one for the user, else the user's id;
 * without either (signed out) the link is the public website.
 */
export function referralLink(code: string | undefined, userId: number | undefined, config = getAppConfig()): string {
  const ref = code?.trim() || (userId !== undefined ? String(userId) : "");
  const base = ref ? config.APP_BASE_URL : config.WWW_BASE_URL;
  return ref ? `${base}/home?ref=${encodeURIComponent(ref)}` : base;
}
