// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import {
  applyImageCollection,
  isDeviceReplacedNotice,
  parseImageCollection,
  parseInterviewPending,
  parseRemoteScreenshotCommand,
  parseRecordEnded,
  parseSyncError,
  rememberCommandId,
  requireSyncShortToken,
  thinkingOnlySessionId,
} from "./sync-messages";
import { buildSyncViewerUrl, createSyncViewerLink, getWebSocketUrl, openSyncViewerHere } from "./sync-link";

describe("sync message readers", () => {
  it.each([
    [{ event: "record_ended", status: 2 }, { event: "record_ended", status: 2 }],
    [{ event: "record_ended", status: 2.5 }, null],
    [[{ event: "record_ended", status: 2 }], null],
    [{ event: "record_started", status: 1 }, null],
  ])("parseRecordEnded(%j)", (value, expected) => expect(parseRecordEnded(value)).toEqual(expected));

  it.each([
    [{ code: 1008, message: " limit " }, { code: 1008, message: "limit" }],
    [{ code: 0, message: "x" }, null],
    [{ code: 1.5, message: "x" }, null],
    [{ code: 5, message: "   " }, null],
    [[], null],
  ])("parseSyncError(%j)", (value, expected) => expect(parseSyncError(value)).toEqual(expected));

  it("collects and submits screenshot addresses in first-insertion order", () => {
    const collecting = parseImageCollection({ stage: "collecting", image_urls: ["b", "a", "b"] })!;
    expect(applyImageCollection(["c"], collecting)).toEqual(["c", "b", "a"]);
    expect(applyImageCollection(["c", "b", "a"], parseImageCollection({ stage: "submitted", image_urls: ["b"] })!)).toEqual(["c", "a"]);
    expect(parseImageCollection({ stage: "collecting", image_urls: [] })).toBeNull();
    expect(parseImageCollection({ stage: "collecting", image_urls: [""] })).toBeNull();
  });

  it.each([
    ["the given session", [], "s9", "s9"],
    ["the one thinking session", [{ type: "think", content: "hm", sessionId: "a" }, { type: "answer", content: "x", sessionId: "b" }], "", "a"],
    ["none of two thinking sessions", [{ type: "think", content: "hm", sessionId: "a" }, { type: "think", content: "hm", sessionId: "b" }], undefined, null],
    ["none when already limited", [{ type: "think", content: "hm", sessionId: "a", outputLimit: true }], undefined, null],
  ])("thinkingOnlySessionId gives %s", (_name, chunks, given, expected) => {
    expect(thinkingOnlySessionId(chunks, given)).toBe(expected);
  });

  it("rememberCommandId with the limit 100: the 101st new id evicts the first, which is then accepted again", () => {
    const set = new Set<string>();
    for (let i = 1; i <= 101; i++) expect(rememberCommandId(set, `c${i}`)).toBe(true);
    expect(rememberCommandId(set, "c101")).toBe(false);
    expect(rememberCommandId(set, "c1")).toBe(true);
    expect(rememberCommandId(set, "")).toBe(true);
  });

  it.each([
    [{ type: "system", content: "Another device has connected to this session." }, true],
    [{ type: "system", content: "连接已被新设备替换" }, true],
    [{ type: "system", content: "pong" }, false],
    [{ type: "answer", content: "连接已被新设备替换" }, false],
  ])("isDeviceReplacedNotice(%j) is %s", (message, expected) => expect(isDeviceReplacedNotice(message)).toBe(expected));

  it.each([
    [{ id: "m1", text: "Why?", canAnswer: true }, { id: "m1", text: "Why?", canAnswer: true }],
    [{ id: 1, text: "Why?", canAnswer: true }, null],
    [{ id: "m1", text: "Why?", canAnswer: "yes" }, null],
  ])("parseInterviewPending(%j)", (value, expected) => expect(parseInterviewPending(value)).toEqual(expected));

  it("requireSyncShortToken gives the token, rethrows a failure and keys a missing token", () => {
    expect(requireSyncShortToken({ ok: true, value: { short_token: "abc" } })).toBe("abc");
    const failure = new Error("offline");
    expect(() => requireSyncShortToken({ ok: false, error: failure })).toThrow(failure);
    expect(() => requireSyncShortToken({ ok: false, error: "x" })).toThrow("Unable to get the desktop sync control token");
    expect(() => requireSyncShortToken({ ok: true, value: {} })).toThrow(expect.objectContaining({ i18nKey: "error.client.syncTokenFailed" }));
  });

  it("builds the viewer link and the socket addresses", async () => {
    expect(buildSyncViewerUrl("https://app.example.com/", "12 3", "t/k")).toBe("https://app.example.com/sync/12%203?token=t%2Fk");
    expect(getWebSocketUrl("5", "tk", "host", "https://api.example.com")).toBe("wss://api.example.com/copilot/sync_host?record_id=5&short_token=tk&client_region=US");
    await expect(createSyncViewerLink(5, async () => ({}))).rejects.toThrow("Missing short token");
    await expect(createSyncViewerLink(5, async () => ({ short_token: "zz" }))).resolves.toBe("http://127.0.0.1:8002/sync/5?token=zz");
  });

  it("opens the viewer in this window with a fresh token, and loads nothing without one", async () => {
    const load = vi.fn();
    await openSyncViewerHere(7, async () => ({ short_token: "fresh" }), load);
    expect(load).toHaveBeenCalledWith("http://127.0.0.1:8002/sync/7?token=fresh");
    load.mockClear();
    await expect(openSyncViewerHere(7, async () => ({ short_token: "" }), load)).rejects.toThrow(expect.objectContaining({ i18nKey: "interview.sync.failedToGetShortToken" }));
    expect(load).not.toHaveBeenCalled();
  });
});

describe("remote screenshot commands", () => {
  it("accept only full-screen screenshot commands", () => {
    const content = { command: "screenshot", action: "fullscreen", command_id: "c1" };
    expect(parseRemoteScreenshotCommand({ type: "command", content })).toEqual(content);
    for (const message of [
      { type: "command", content: { command: "screenshot", action: "region" } },
      { type: "command", content: { command: "answer_now", action: "submit" } },
      { type: "command", content: [content] },
      { type: "system", content },
      null,
      "screenshot",
    ]) {
      expect(parseRemoteScreenshotCommand(message)).toBeNull();
    }
  });

  it("remember each identifier once, the oldest forgotten beyond the limit; an absent one is always accepted", () => {
    const seen = new Set<string>();
    expect(rememberCommandId(seen, "a")).toBe(true);
    expect(rememberCommandId(seen, "a")).toBe(false);
    expect([rememberCommandId(seen, undefined), rememberCommandId(seen, ""), rememberCommandId(seen, undefined)]).toEqual([true, true, true]);
    const small = new Set<string>();
    for (let i = 1; i <= 101; i++) rememberCommandId(small, `id-${i}`);
    expect(small.size).toBe(100);
    expect(rememberCommandId(small, "id-1")).toBe(true);
    expect(rememberCommandId(small, "id-101")).toBe(false);
  });
});
