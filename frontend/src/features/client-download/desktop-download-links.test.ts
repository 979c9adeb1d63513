// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { copyDesktopDownloadLinks, formatDownloadLinksText, websiteDownloadUrl } from "./desktop-download-links";

const labels = { windows: "Windows: ", mac: "macOS: ", unavailable: "not available" };

afterEach(() => vi.unstubAllGlobals());

describe("websiteDownloadUrl", () => {
  it.each([
    ["https://brindlow.app", "https://brindlow.app/download/"],
    ["https://brindlow.app///", "https://brindlow.app/download/"],
  ])("%s → %s", (base, expected) => {
    expect(websiteDownloadUrl(base)).toBe(expected);
  });
});

describe("formatDownloadLinksText", () => {
  it.each([
    [{ unified: "https://w/download/" }, "https://w/download/"],
    [{ windows: "https://w/a.exe", mac: "https://w/a.dmg" }, "Windows: https://w/a.exe\nmacOS: https://w/a.dmg"],
    [{ windows: "https://w/a.exe" }, "Windows: https://w/a.exe\nmacOS: not available"],
    [{}, "Windows: not available\nmacOS: not available"],
  ])("%o", (links, expected) => {
    expect(formatDownloadLinksText(links, labels)).toBe(expected);
  });
});

describe("copyDesktopDownloadLinks", () => {
  it.each([
    ["accepts", vi.fn().mockResolvedValue(undefined), true],
    ["refuses", vi.fn().mockRejectedValue(new Error("denied")), false],
  ])("reports the website address and whether the clipboard %s it", async (_label, writeText, copied) => {
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    Object.defineProperty(document, "execCommand", { value: () => false, configurable: true });
    const result = await copyDesktopDownloadLinks({ labels });
    expect(result.links.unified).toMatch(/\/download\/$/);
    expect(result.text).toBe(result.links.unified);
    expect(result.copied).toBe(copied);
    expect(writeText).toHaveBeenCalledWith(result.text);
  });
});
