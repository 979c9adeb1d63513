/**
 * What answers may load and run: links only to web addresses, images only
 * from https addresses of the service's static and storage origins, and
 * formulae without trusted commands and within size and expansion limits.
 */
import type { KatexOptions } from "katex";
import { getAppConfig } from "@/config/app-config";
import { safeExternalUrl } from "./external-link";

function httpsOrigin(value: string): string | null {
  try {
    const url = new URL(value.trim());
    return url.protocol === "https:" ? url.origin : null;
  } catch {
    return null;
  }
}

/**
 * The origins answer images may come from: the static-content origin and the
 * storage origins of the build (`VITE_STORAGE_BASE_URL`, comma-separated),
 * https only.
 */
export function markdownImageOrigins(): Set<string> {
  const storage = String(import.meta.env.VITE_STORAGE_BASE_URL ?? "")
    .split(",")
    .filter((part) => part.trim() !== "");
  const origins = [getAppConfig().STATIC_BASE_URL, ...storage].map(httpsOrigin).filter((o): o is string => o !== null);
  return new Set(origins);
}

export function isAllowedMarkdownImage(value: string, origins: ReadonlySet<string> = markdownImageOrigins()): boolean {
  const origin = httpsOrigin(value);
  return origin !== null && /^https:\/\//i.test(value.trim()) && origins.has(origin);
}

/**
 * The address transform of the renderer: links keep only web addresses,
 * images only allowed ones; everything else loses its address (the element
 * then renders as plain text).
 */
export function markdownUrlTransform(url: string, key: string): string | null {
  if (key === "href") return safeExternalUrl(url);
  if (key === "src") return isAllowedMarkdownImage(url) ? url.trim() : null;
  return null;
}

export const katexOptions: KatexOptions = {
  trust: false,
  strict: "ignore",
  throwOnError: false,
  // Limits keep a hostile or runaway formula from freezing or covering the page.
  maxSize: 20,
  maxExpand: 500,
  output: "htmlAndMathml",
};
