import { LOCAL_ORIGIN, PRODUCT_WEB_DOMAIN } from "@/config/app-config";
import { isDesktopRuntime } from "@/native";

const LOCAL_HOSTS = new Set(["localhost", "127.0.0.1"]);

function isOnDomain(host: string, domain: string): boolean {
  return domain !== "" && (host === domain || host.endsWith(`.${domain}`));
}

/**
 * Whether a page at `href` is remote and must not stay in the desktop window:
 * it is on the product's web domain (or a subdomain), or it is an http(s)
 * page whose host is neither "localhost" nor "127.0.0.1". The host is taken
 * from the parsed address and compared exactly, so look-alikes such as
 * "https://127.0.0.1.evil.example" or "https://evil.example/?localhost" count
 * as remote. The local origin itself and unparsable addresses are not remote.
 */
export function isRemotePageAddress(href: string, productWebDomain: string = PRODUCT_WEB_DOMAIN): boolean {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return false;
  }
  // `URL.origin` is "null" for custom schemes, so compare scheme and host.
  const local = new URL(`${LOCAL_ORIGIN}/`);
  if (url.protocol === local.protocol && url.hostname === local.hostname) return false;
  const host = url.hostname.toLowerCase();
  if (isOnDomain(host, productWebDomain.toLowerCase())) return true;
  return (url.protocol === "http:" || url.protocol === "https:") && !LOCAL_HOSTS.has(host);
}

/**
 * Inside the desktop host, sends a remote page back to the root of the local
 * origin. Returns true when it started that navigation (the caller then stops
 * starting the application); always false in a browser.
 */
export function returnToLocalOriginIfRemote(location: Pick<Location, "href" | "replace"> = window.location): boolean {
  if (!isDesktopRuntime() || !isRemotePageAddress(location.href)) return false;
  // Only the origin: the full address may carry a sign-in or sync token.
  console.warn("页面不在本地源，返回本地应用:", new URL(location.href).origin);
  location.replace(`${LOCAL_ORIGIN}/`);
  return true;
}
