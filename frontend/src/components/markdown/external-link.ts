/**
 * Opening web links outside the window. Only trimmed http: and https:
 * addresses are accepted; inside the desktop host they go to the host's URL
 * opener (the default browser), in a browser to a new window without
 * opener or referrer.
 */
import type { MouseEvent } from "react";
import { isDesktopRuntime, openUrl } from "@/native";

/** The address when it is an absolute http: or https: address, else null. */
export function safeExternalUrl(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const trimmed = value.trim();
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (!/^https?:\/\//i.test(trimmed)) return null;
  return url.href;
}

function openInNewWindow(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Opens a web address outside the window; false when the address is refused. */
export function openExternalLink(value: unknown): boolean {
  const url = safeExternalUrl(value);
  if (!url) return false;
  if (isDesktopRuntime()) {
    openUrl(url).catch((error: unknown) => {
      console.warn("打开外部链接失败", error);
      openInNewWindow(url);
    });
  } else {
    openInNewWindow(url);
  }
  return true;
}

/** A click handler that keeps the window where it is and opens the link outside. */
export function externalLinkClickHandler(value: unknown): (event: MouseEvent<HTMLElement>) => void {
  return (event) => {
    event.preventDefault();
    openExternalLink(value);
  };
}
