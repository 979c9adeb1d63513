/**
 * Which image addresses from the service the page loads: the sync viewer's
 * images and a record's stored screenshots.
 */
import { getAppConfig } from "@/config/app-config";

/**
 * Whether an image address from the service may be shown:
 * https addresses, addresses on the service's own origin (where it keeps the
 * uploaded screenshots), and blob: addresses of this page's own origin.
 */
export function isDisplayableImageUrl(
  value: unknown,
  pageOrigin: string = globalThis.location?.origin ?? "",
  serviceOrigin: string = originOf(getAppConfig().API_BASE_URL),
): boolean {
  if (typeof value !== "string" || value.trim() === "") return false;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  if (url.protocol === "https:") return true;
  if (url.protocol === "http:") return serviceOrigin !== "" && url.origin === serviceOrigin;
  if (url.protocol === "blob:") return pageOrigin !== "" && pageOrigin !== "null" && url.origin === pageOrigin;
  return false;
}

function originOf(address: string): string {
  try {
    return new URL(address).origin;
  } catch {
    return "";
  }
}
