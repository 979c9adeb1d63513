import { describe, expect, it } from "vitest";
import { formatReleaseDate, loadReleaseManifest } from "./load-release";

const folder = "https://static.example/releases";
const digest = "ab".repeat(32);
const valid = {
  version: "1.3.0",
  notes: "n",
  pub_date: "2026-11-20T12:00:00Z",
  platforms: { "windows-x86_64": { url: `${folder}/1.3.0/Setup.exe`, sha256: digest, size: 10 } },
};

function replying(status: number, body: string): { fetchImpl: typeof fetch; calls: string[] } {
  const calls: string[] = [];
  const fetchImpl = (async (input: RequestInfo | URL) => {
    calls.push(String(input));
    return new Response(body, { status });
  }) as typeof fetch;
  return { fetchImpl, calls };
}

describe("loadReleaseManifest", () => {
  it("reads latest.json of the folder and validates it against that folder", async () => {
    const { fetchImpl, calls } = replying(200, JSON.stringify(valid));
    const manifest = await loadReleaseManifest("status failed", `${folder}/`, fetchImpl);
    expect(calls).toEqual([`${folder}/latest.json`]);
    expect(manifest.platforms["windows-x86_64"]?.url).toBe(`${folder}/1.3.0/Setup.exe`);
  });

  it.each([
    ["a non-success status", 404, JSON.stringify(valid), "status failed"],
    ["an invalid manifest", 200, JSON.stringify({ ...valid, version: "1.3" }), "Invalid release manifest"],
    ["a body that is no JSON", 200, "<html>", /JSON/],
  ])("fails for %s", async (_case, status, body, message) => {
    const { fetchImpl } = replying(status, body);
    await expect(loadReleaseManifest("status failed", folder, fetchImpl)).rejects.toThrow(message);
  });
});

describe("formatReleaseDate", () => {
  it.each([
    ["2026-11-20T12:00:00Z", "November 20, 2026"],
    ["2026-03-07T12:00:00", "March 7, 2026"],
    ["next week", "next week"],
  ])("%s reads %s", (pubDate, text) => {
    expect(formatReleaseDate(pubDate)).toBe(text);
  });
});
