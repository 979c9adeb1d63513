import { getAppConfig } from "@/config/app-config";

/** The platforms a download can be offered for, in the order they are checked. */
export const downloadPlatforms = ["darwin-universal", "windows-x86_64"] as const;
export type DownloadPlatform = (typeof downloadPlatforms)[number];

export interface ReleaseArtifact {
  readonly url: string;
  readonly sha256: string;
  readonly size: number;
}

export interface ReleaseManifest {
  readonly version: string;
  readonly notes: string;
  readonly pub_date: string;
  readonly platforms: Partial<Record<DownloadPlatform, ReleaseArtifact>>;
}

/** The release folder on the static-content host, used when the build names no other. */
export const defaultReleaseBaseUrl = `${getAppConfig().STATIC_BASE_URL}/releases`;

/** The release folder of a build setting, without a trailing slash; blank gives the default. */
export function releaseBaseUrlOf(setting: string | undefined): string {
  return (setting ?? "").trim().replace(/\/+$/, "") || defaultReleaseBaseUrl;
}

/** The release folder the download page reads "latest.json" from (`RELEASE_BASE_URL`). */
export const releaseBaseUrl = releaseBaseUrlOf(import.meta.env.VITE_RELEASE_BASE_URL);

const installerSuffix: Record<DownloadPlatform, string> = {
  "darwin-universal": ".dmg",
  "windows-x86_64": ".exe",
};

const versionPattern = /^\d+\.\d+\.\d+$/;
const digestPattern = /^[0-9a-f]{64}$/;

function invalidManifest(): Error {
  return new Error("Invalid release manifest");
}

function invalidArtifact(): Error {
  return new Error("Invalid download artifact");
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Checks one installer entry against the release folder. The address is
 * compared after URL parsing, which resolves "." and ".." segments, so a path
 * that climbs out of the version's folder fails the prefix check; encoded
 * separators ("%2e", "%2f", "%5c") are refused outright because a server may
 * decode them into the same climb.
 */
function parseArtifact(entry: unknown, platform: DownloadPlatform, folder: URL, version: string): ReleaseArtifact {
  if (!isRecord(entry) || typeof entry.url !== "string") throw invalidArtifact();
  const url = new URL(entry.url);
  const prefix = `${folder.pathname}${version}/`;
  if (
    url.origin !== folder.origin ||
    url.username !== "" ||
    url.password !== "" ||
    url.search !== "" ||
    url.hash !== "" ||
    entry.url.includes("?") ||
    entry.url.includes("#") ||
    /%(2e|2f|5c)/i.test(url.pathname) ||
    !url.pathname.startsWith(prefix) ||
    url.pathname.length <= prefix.length + installerSuffix[platform].length ||
    !url.pathname.endsWith(installerSuffix[platform])
  ) {
    throw invalidArtifact();
  }
  const { sha256, size } = entry;
  if (typeof sha256 !== "string" || !digestPattern.test(sha256)) throw invalidArtifact();
  if (typeof size !== "number" || !Number.isSafeInteger(size) || size <= 0) throw invalidArtifact();
  return { url: url.toString(), sha256, size };
}

/**
 * Validates "latest.json" of the release folder `base` strictly and keeps only
 * the platforms it offers. All or nothing: one invalid installer entry
 * rejects the whole manifest.
 */
export function parseReleaseManifest(manifest: unknown, base: string = defaultReleaseBaseUrl): ReleaseManifest {
  const folder = new URL(`${base.replace(/\/+$/, "")}/`);
  if (!isRecord(manifest)) throw invalidManifest();
  const { version, notes, pub_date: pubDate, platforms } = manifest;
  if (typeof version !== "string" || !versionPattern.test(version)) throw invalidManifest();
  if (typeof pubDate !== "string" || Number.isNaN(Date.parse(pubDate))) throw invalidManifest();
  if (typeof notes !== "string") throw invalidManifest();
  const offered = isRecord(platforms) ? platforms : {};
  const accepted: Partial<Record<DownloadPlatform, ReleaseArtifact>> = {};
  for (const platform of downloadPlatforms) {
    if (!Object.prototype.hasOwnProperty.call(offered, platform)) continue;
    accepted[platform] = parseArtifact(offered[platform], platform, folder, version);
  }
  if (Object.keys(accepted).length === 0) throw new Error("No downloads available");
  return { version, notes, pub_date: pubDate, platforms: accepted };
}
