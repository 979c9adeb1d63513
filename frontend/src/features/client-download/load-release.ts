import { parseReleaseManifest, releaseBaseUrl, type ReleaseManifest } from "./release-manifest";

/** How long the download page waits for "latest.json". */
export const releaseManifestTimeoutMs = 10_000;

/** A failure whose message is an interface text rather than the browser's own. */
export class ReleaseFetchError extends Error {}

/**
 * Fetches "latest.json" of the release folder (a plain request without the
 * service client's headers, 10 s at most) and validates it. A non-success
 * status fails with `statusMessage`; network failures, time-outs, bodies that
 * are not JSON and invalid manifests fail with their own message.
 */
export async function loadReleaseManifest(
  statusMessage: string,
  folder: string = releaseBaseUrl,
  fetchImpl: typeof fetch = fetch,
  signal?: AbortSignal,
): Promise<ReleaseManifest> {
  const timeout = AbortSignal.timeout(releaseManifestTimeoutMs);
  const response = await fetchImpl(`${folder.replace(/\/+$/, "")}/latest.json`, {
    cache: "no-store",
    credentials: "omit",
    signal: signal ? AbortSignal.any([signal, timeout]) : timeout,
  });
  if (!response.ok) throw new ReleaseFetchError(statusMessage);
  return parseReleaseManifest(await response.json(), folder);
}

/**
 * The publication date in US English ("November 20, 2026") whatever the
 * interface language; the text as it came when it is no date.
 */
export function formatReleaseDate(pubDate: string): string {
  const date = new Date(pubDate);
  if (Number.isNaN(date.getTime())) return pubDate;
  try {
    return new Intl.DateTimeFormat("en-US", { month: "long", day: "numeric", year: "numeric" }).format(date);
  } catch {
    return pubDate;
  }
}
