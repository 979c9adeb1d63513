import { describe, expect, it } from "vitest";
import { parseReleaseManifest } from "./release-manifest";

const base = "https://static.example/releases";
const digest = "0123456789abcdef".repeat(4);
const exe = `${base}/1.2.9/Brindlow-setup.exe`;
const dmg = `${base}/1.2.9/Brindlow.dmg`;

function manifest(overrides: Record<string, unknown> = {}, platforms: Record<string, unknown> = {}) {
  return {
    version: "1.2.9",
    notes: "Fixes",
    pub_date: "2026-12-01T10:00:00Z",
    platforms: {
      "windows-x86_64": { url: exe, sha256: digest, size: 1024 },
      "darwin-universal": { url: dmg, sha256: digest, size: 2048 },
      ...platforms,
    },
    ...overrides,
  };
}

const windows = (entry: Record<string, unknown>) => manifest({}, { "windows-x86_64": { url: exe, sha256: digest, size: 1024, ...entry } });

describe("parseReleaseManifest", () => {
  it("accepts a valid manifest and keeps only the known platforms", () => {
    const parsed = parseReleaseManifest(manifest({}, { "linux-x86_64": { url: "x" } }), `${base}/`);
    expect(parsed).toEqual({
      version: "1.2.9",
      notes: "Fixes",
      pub_date: "2026-12-01T10:00:00Z",
      platforms: {
        "darwin-universal": { url: dmg, sha256: digest, size: 2048 },
        "windows-x86_64": { url: exe, sha256: digest, size: 1024 },
      },
    });
  });

  it("accepts a manifest with macOS only", () => {
    const parsed = parseReleaseManifest({ ...manifest(), platforms: { "darwin-universal": { url: dmg, sha256: digest, size: 1 } } }, base);
    expect(Object.keys(parsed.platforms)).toEqual(["darwin-universal"]);
  });

  it("keeps an installer name of other letters, which normalise to no separator", () => {
    const named = `${base}/1.2.9/Brindlow-%E5%AE%89%E8%A3%85-caf\u00e9.exe`;
    const parsed = parseReleaseManifest(windows({ url: named }), base);
    expect(parsed.platforms["windows-x86_64"]?.url).toBe(`${base}/1.2.9/Brindlow-%E5%AE%89%E8%A3%85-caf%C3%A9.exe`);
  });

  it("keeps the size at the top of the exact integer range", () => {
    const parsed = parseReleaseManifest(windows({ size: Number.MAX_SAFE_INTEGER }), base);
    expect(parsed.platforms["windows-x86_64"]?.size).toBe(Number.MAX_SAFE_INTEGER);
  });

  it.each([
    ["no manifest", null],
    ["an array", []],
    ["a two-number version", manifest({ version: "1.2" })],
    ["a letter before the version", manifest({ version: "v1.2.9" })],
    ["a version with a suffix", manifest({ version: "1.2.9-beta" })],
    ["a numeric version", manifest({ version: 129 })],
    ["an unparsable date", manifest({ pub_date: "not a date" })],
    ["a missing date", manifest({ pub_date: undefined })],
    ["notes that are not text", manifest({ notes: ["a"] })],
  ])("refuses %s as an invalid manifest", (_label, value) => {
    expect(() => parseReleaseManifest(value, base)).toThrow("Invalid release manifest");
  });

  it.each([
    ["another version's folder", { url: `${base}/1.2.8/Brindlow-setup.exe` }],
    ["a path that climbs into another version", { url: `${base}/1.2.9/../1.2.8/Brindlow-setup.exe` }],
    ["an encoded climb", { url: `${base}/1.2.9/%2e%2e/1.2.8/Brindlow-setup.exe` }],
    ["a twice-encoded climb", { url: `${base}/1.2.9/%252e%252e/1.2.8/Brindlow-setup.exe` }],
    ["a twice-encoded slash", { url: `${base}/1.2.9/..%252f1.2.8/Brindlow-setup.exe` }],
    ["a climb of full-width dots", { url: `${base}/1.2.9/\uff0e\uff0e/1.2.8/Brindlow-setup.exe` }],
    ["a climb of encoded full-width dots", { url: `${base}/1.2.9/%EF%BC%8E%EF%BC%8E/1.2.8/Brindlow-setup.exe` }],
    ["a climb of ideographic full stops", { url: `${base}/1.2.9/\u3002\u3002/1.2.8/Brindlow-setup.exe` }],
    ["a climb of one-dot leaders", { url: `${base}/1.2.9/\u2024\u2024/1.2.8/Brindlow-setup.exe` }],
    ["a full-width slash", { url: `${base}/1.2.9/..\uff0f1.2.8/Brindlow-setup.exe` }],
    ["a full-width percent sign", { url: `${base}/1.2.9/\uff052e\uff052e/1.2.8/Brindlow-setup.exe` }],
    ["a malformed escape", { url: `${base}/1.2.9/%E0%A4%A/Brindlow-setup.exe` }],
    ["an encoded separator", { url: `${base}/1.2.9/..%2f1.2.8%2fBrindlow-setup.exe` }],
    ["a path outside the folder", { url: "https://static.example/other/1.2.9/Brindlow-setup.exe" }],
    ["a folder name that only starts alike", { url: "https://static.example/releases-old/1.2.9/Brindlow-setup.exe" }],
    ["another host", { url: "https://evil.example/releases/1.2.9/Brindlow-setup.exe" }],
    ["plain http", { url: exe.replace("https:", "http:") }],
    ["a .msi installer", { url: `${base}/1.2.9/Brindlow-setup.msi` }],
    ["a bare suffix", { url: `${base}/1.2.9/.exe` }],
    ["a query", { url: `${exe}?x=1` }],
    ["an empty query", { url: `${exe}?` }],
    ["a fragment", { url: `${exe}#top` }],
    ["a user name", { url: exe.replace("https://", "https://user@") }],
    ["a password", { url: exe.replace("https://", "https://user:pw@") }],
    ["a missing address", { url: undefined }],
    ["an upper-case digest", { sha256: digest.toUpperCase() }],
    ["a short digest", { sha256: digest.slice(1) }],
    ["a non-hex digest", { sha256: `${digest.slice(1)}g` }],
    ["a size of 0", { size: 0 }],
    ["a negative size", { size: -1 }],
    ["a fractional size", { size: 1.5 }],
    ["a size of 2^53", { size: 2 ** 53 }],
    ["a size as text", { size: "1024" }],
  ])("refuses an installer with %s", (_label, entry) => {
    expect(() => parseReleaseManifest(windows(entry), base)).toThrow("Invalid download artifact");
  });

  it("refuses the whole manifest when one platform entry is invalid", () => {
    const value = manifest({}, { "darwin-universal": { url: `${base}/1.2.9/Brindlow.exe`, sha256: digest, size: 1 } });
    expect(() => parseReleaseManifest(value, base)).toThrow("Invalid download artifact");
  });

  it("refuses an entry that is not an object", () => {
    expect(() => parseReleaseManifest(manifest({}, { "windows-x86_64": "x" }), base)).toThrow("Invalid download artifact");
  });

  it("fails with the address parser's error for an unparsable address", () => {
    expect(() => parseReleaseManifest(windows({ url: "not a url" }), base)).toThrow(TypeError);
  });

  it.each([
    ["only other platforms", { "linux-x86_64": { url: exe, sha256: digest, size: 1 } }],
    ["no platforms", {}],
    ["platforms that are not an object", undefined],
  ])("reports no downloads for %s", (_label, platforms) => {
    expect(() => parseReleaseManifest({ ...manifest(), platforms }, base)).toThrow("No downloads available");
  });
});
