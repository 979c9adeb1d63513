/**
 * The product web site's download address, named in the update texts: the
 * build setting VITE_DOWNLOAD_URL, else the web site's "/download" page.
 */
import { getAppConfig } from "@/config/app-config";

export function productDownloadUrl(): string {
  const configured = (import.meta.env.VITE_DOWNLOAD_URL ?? "").trim();
  return configured !== "" ? configured : `${getAppConfig().WWW_BASE_URL}/download`;
}
