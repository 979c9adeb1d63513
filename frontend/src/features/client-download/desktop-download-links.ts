import { copyText } from "@/components/markdown/copy-text";
import { getAppConfig } from "@/config/app-config";

export { copyText };

export interface DesktopDownloadLinks {
  readonly unified?: string;
  readonly windows?: string;
  readonly mac?: string;
}

export interface DownloadLinkLabels {
  readonly windows: string;
  readonly mac: string;
  readonly unavailable: string;
}

/** The website's download page. */
export function websiteDownloadUrl(wwwBaseUrl: string = getAppConfig().WWW_BASE_URL): string {
  return `${wwwBaseUrl.replace(/\/+$/, "")}/download/`;
}

export function getDesktopDownloadLinks(): DesktopDownloadLinks {
  return { unified: websiteDownloadUrl() };
}

/** The text put on the clipboard: the single address, or one line per platform. */
export function formatDownloadLinksText(links: DesktopDownloadLinks, labels: DownloadLinkLabels): string {
  if (links.unified) return links.unified;
  return [`${labels.windows}${links.windows || labels.unavailable}`, `${labels.mac}${links.mac || labels.unavailable}`].join("\n");
}

export async function copyDesktopDownloadLinks({ labels }: { labels: DownloadLinkLabels }): Promise<{ copied: boolean; links: DesktopDownloadLinks; text: string }> {
  const links = getDesktopDownloadLinks();
  const text = formatDownloadLinksText(links, labels);
  return { copied: await copyText(text), links, text };
}
