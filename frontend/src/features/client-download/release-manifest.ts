import { getAppConfig } from "@/config/app-config";
import { z } from "@/lib/schema";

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

/** The top of "latest.json"; `platforms` is read entry by entry (anything but an object offers nothing). */
const manifestSchema = z.looseObject({
  version: z.string().regex(versionPattern),
  pub_date: z.string().refine((date) => !Number.isNaN(Date.parse(date))),
  notes: z.string(),
  platforms: z.unknown(),
});
const platformsSchema = z.record(z.string(), z.unknown());
/** One installer entry; its address is checked against the release folder afterwards. */
const artifactSchema = z.looseObject({
  url: z.string(),
  sha256: z.string().regex(digestPattern),
  size: z.number().int().positive().max(Number.MAX_SAFE_INTEGER),
});

/**
 * Checks one installer entry against the release folder. The address is
 * compared after URL parsing, which resolves "." and ".." segments, so a path
 * that climbs out of the version's folder fails the prefix check; encoded
 * separators ("%2e", "%2f", "%5c"), an encoded percent sign ("%25", which a
 * server that decodes twice turns into one of them) and characters that a
 * server normalising the path reads as a dot, a slash, a backslash or a
 * percent sign (a full-width dot, say) are refused outright because a server
 * may decode them into the same climb.
 */
/** Whether a path holds a non-ASCII character that normalises to ".", "/", "\\" or "%". */
function hasLookalikeSeparator(pathname: string): boolean {
  let decoded: string;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return true;
  }
  for (const ch of decoded) {
    if (ch.charCodeAt(0) < 0x80) continue;
    // The ideographic full stops, which host names map to ".".
    if (ch === "\u3002" || ch === "\uff61" || /[./\\%]/.test(ch.normalize("NFKC"))) return true;
  }
  return false;
}

function parseArtifact(entry: unknown, platform: DownloadPlatform, folder: URL, version: string): ReleaseArtifact {
  const parsed = artifactSchema.safeParse(entry);
  if (!parsed.success) throw invalidArtifact();
  const { sha256, size } = parsed.data;
  const url = new URL(parsed.data.url);
  const prefix = `${folder.pathname}${version}/`;
  if (
    url.origin !== folder.origin ||
    url.username !== "" ||
    url.password !== "" ||
    url.search !== "" ||
    url.hash !== "" ||
    parsed.data.url.includes("?") ||
    parsed.data.url.includes("#") ||
    /%(2e|2f|5c|25)/i.test(url.pathname) ||
    hasLookalikeSeparator(url.pathname) ||
    !url.pathname.startsWith(prefix) ||
    url.pathname.length <= prefix.length + installerSuffix[platform].length ||
    !url.pathname.endsWith(installerSuffix[platform])
  ) {
    throw invalidArtifact();
  }
  return { url: url.toString(), sha256, size };
}

/**
 * Validates "latest.json" of the release folder `base` strictly and keeps only
 * the platforms it offers. All or nothing: one invalid installer entry
 * rejects the whole manifest.
 */
export function parseReleaseManifest(manifest: unknown, base: string = defaultReleaseBaseUrl): ReleaseManifest {
  const folder = new URL(`${base.replace(/\/+$/, "")}/`);
  const parsed = manifestSchema.safeParse(manifest);
  if (!parsed.success) throw invalidManifest();
  const { version, notes, pub_date: pubDate, platforms } = parsed.data;
  const offeredPlatforms = platformsSchema.safeParse(platforms);
  const offered = offeredPlatforms.success ? offeredPlatforms.data : {};
  const accepted: Partial<Record<DownloadPlatform, ReleaseArtifact>> = {};
  for (const platform of downloadPlatforms) {
    if (!Object.prototype.hasOwnProperty.call(offered, platform)) continue;
    accepted[platform] = parseArtifact(offered[platform], platform, folder, version);
  }
  if (Object.keys(accepted).length === 0) throw new Error("No downloads available");
  return { version, notes, pub_date: pubDate, platforms: accepted };
}
