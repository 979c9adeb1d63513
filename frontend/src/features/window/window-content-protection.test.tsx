import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { contentProtectionChip } from "./window-status";
import { readScreenShareHiddenPreference } from "./screen-share-hidden-preference";
import { contentProtectionFallbackStatus, contentProtectionProblem, contentProtectionStatusEvent, useWindowContentProtection } from "./window-content-protection";

const linuxStatus = { desired: false, effective: false, supported: false, reason: "unsupported_windows_version" };
const protectedStatus = { desired: true, effective: true, supported: true, reason: null };

let fake: FakeHost;
beforeEach(() => {
  localStorage.clear();
  fake = installFakeHost("linux");
});
afterEach(() => fake.uninstall());

describe("window content protection on the page", () => {
  it("asks for the stored wish at start; an unsupported host turns the wish off and is shown as unsupported", async () => {
    fake.handle("set_window_content_protected", () => linuxStatus);
    const { result } = renderHook(() => useWindowContentProtection(true));
    expect(result.current.status).toBeNull();
    await waitFor(() => expect(result.current.status).toEqual(linuxStatus));
    expect(fake.calls.find((c) => c.command === "set_window_content_protected")?.args).toEqual({ enabled: true });
    expect(readScreenShareHiddenPreference()).toBe(false);
    expect(contentProtectionChip(result.current.status).key).toBe("window.screenShareHiddenUnsupported");
    expect(contentProtectionProblem(result.current.status, result.current.error)).toBe("unsupported");
  });

  it("takes a malformed or failed reply as the fallback without storing it", async () => {
    for (const reply of [() => ({ desired: "yes" }), () => { throw "window gone"; }]) {
      localStorage.setItem("screenShareHiddenEnabled", "true");
      fake.handle("set_window_content_protected", reply);
      const { result, unmount } = renderHook(() => useWindowContentProtection(true));
      await waitFor(() => expect(result.current.status).toEqual(contentProtectionFallbackStatus));
      expect(result.current.error).not.toBeNull();
      expect(result.current.isPending).toBe(false);
      expect(readScreenShareHiddenPreference()).toBe(true);
      expect(contentProtectionProblem(result.current.status, result.current.error)).toBe("apply_failed");
      unmount();
    }
  });

  it("follows the host's status events and the user's switch", async () => {
    localStorage.setItem("screenShareHiddenEnabled", "false");
    fake.handle("set_window_content_protected", (args) => ({ ...protectedStatus, desired: args?.enabled === true, effective: args?.enabled === true }));
    const { result, unmount } = renderHook(() => useWindowContentProtection(true));
    await waitFor(() => expect(result.current.status?.effective).toBe(false));
    act(() => fake.emit(contentProtectionStatusEvent, protectedStatus));
    expect(result.current.status).toEqual(protectedStatus);
    expect(readScreenShareHiddenPreference()).toBe(true);
    await act(async () => void (await result.current.setEnabled(false)));
    expect(result.current.status?.desired).toBe(false);
    unmount();
    expect(fake.listenerCount(contentProtectionStatusEvent)).toBe(0);
  });

  it("does nothing outside the desktop host", async () => {
    const { result } = renderHook(() => useWindowContentProtection(false));
    expect(await result.current.setEnabled(true)).toEqual(contentProtectionFallbackStatus);
    expect(result.current.status).toBeNull();
    expect(fake.calls).toHaveLength(0);
  });
});
