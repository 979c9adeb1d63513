import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import type { SpareAudioContexts } from "./spare-audio-context";
import { browserMicrophones, mediaWarmUpDelayMs, useAudioDevices, useMediaDevicesWarmUp, type AudioDeviceInfo } from "./use-audio-devices";

type Device = Pick<MediaDeviceInfo, "deviceId" | "kind" | "label" | "groupId">;

const nativeList: AudioDeviceInfo[] = [
  { id: "test_speaker.monitor", name: "Test speaker", source: "system", is_default: true },
  { id: "test_mic", name: "Test microphone", source: "microphone", is_default: true },
];

const browserList: Device[] = [
  { deviceId: "default", kind: "audioinput", label: "Default - Studio Mic (USB)", groupId: "g1" },
  { deviceId: "communications", kind: "audioinput", label: "Communications - Studio Mic (USB)", groupId: "g1" },
  { deviceId: "mic-2", kind: "audioinput", label: "默认 -  内置麦克风", groupId: "g2" },
  { deviceId: "out-1", kind: "audiooutput", label: "Speakers", groupId: "g3" },
  { deviceId: "cam-1", kind: "videoinput", label: "Camera", groupId: "g4" },
];

let enumerateDevices: ReturnType<typeof vi.fn>;
let deviceChange: (() => void) | null;

beforeEach(() => {
  deviceChange = null;
  enumerateDevices = vi.fn(async () => browserList);
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: {
      enumerateDevices,
      addEventListener: (type: string, listener: () => void) => {
        if (type === "devicechange") deviceChange = listener;
      },
      removeEventListener: (type: string) => {
        if (type === "devicechange") deviceChange = null;
      },
    },
  });
});

afterEach(() => {
  delete (navigator as { mediaDevices?: unknown }).mediaDevices;
});

describe("browserMicrophones", () => {
  it('keeps audio inputs, drops "communications", strips a leading "Default -" or "默认 -" and marks "default"', () => {
    expect(browserMicrophones(browserList as MediaDeviceInfo[])).toEqual([
      { id: "default", name: "Studio Mic (USB)", is_default: true },
      { id: "mic-2", name: "内置麦克风", is_default: false },
    ]);
    expect(browserMicrophones([{ deviceId: "x", kind: "audioinput", label: "DEFAULT-Headset" } as MediaDeviceInfo])[0]!.name).toBe("Headset");
  });
});

describe("useAudioDevices", () => {
  it("inside the desktop host: system entries from the native list, microphones from the browser", async () => {
    const host = installFakeHost("linux");
    host.handle("list_audio_devices", () => nativeList);
    const { result } = renderHook(() => useAudioDevices());
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.isDesktop).toBe(true);
    expect(result.current.error).toBe(false);
    expect(result.current.devices.system).toEqual([nativeList[0]]);
    expect(result.current.devices.microphone.map((m) => m.id)).toEqual(["default", "mic-2"]);
  });

  it("in a browser: no system entries; without permission the empty identifiers leave the list empty", async () => {
    enumerateDevices.mockResolvedValue([{ deviceId: "", kind: "audioinput", label: "", groupId: "" }]);
    const { result } = renderHook(() => useAudioDevices());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.isDesktop).toBe(false);
    expect(result.current.devices).toEqual({ system: [], microphone: [] });
  });

  it("marks an error when a list fails and keeps the other list", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installFakeHost("linux");
    host.handle("list_audio_devices", () => {
      throw "command failed";
    });
    const { result } = renderHook(() => useAudioDevices());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.error).toBe(true);
    expect(result.current.devices.system).toEqual([]);
    expect(result.current.devices.microphone).toHaveLength(2);
  });

  it("refreshes on devicechange and on window focus; a refresh that finishes after a newer one is discarded", async () => {
    const { result } = renderHook(() => useAudioDevices());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(enumerateDevices).toHaveBeenCalledTimes(1);

    let finishSlow!: (devices: Device[]) => void;
    enumerateDevices.mockImplementationOnce(() => new Promise((resolve) => (finishSlow = resolve)));
    enumerateDevices.mockImplementationOnce(async () => [{ deviceId: "fresh", kind: "audioinput", label: "Fresh", groupId: "" }]);
    act(() => deviceChange!());
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(result.current.devices.microphone.map((m) => m.id)).toEqual(["fresh"]));
    await act(async () => finishSlow([{ deviceId: "stale", kind: "audioinput", label: "Stale", groupId: "" }]));
    expect(result.current.devices.microphone.map((m) => m.id)).toEqual(["fresh"]);
    expect(enumerateDevices).toHaveBeenCalledTimes(3);
  });

  it("stops listening when unmounted and discards a refresh still under way", async () => {
    let finish!: (devices: Device[]) => void;
    enumerateDevices.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)));
    const errors = vi.spyOn(console, "error");
    const { result, unmount } = renderHook(() => useAudioDevices());
    unmount();
    expect(deviceChange).toBeNull();
    await act(async () => finish(browserList));
    expect(result.current.loading).toBe(true);
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("useMediaDevicesWarmUp", () => {
  afterEach(() => vi.useRealTimers());

  it("lists the web view's devices once, a moment after a record starts waiting, only inside the desktop host", async () => {
    vi.useFakeTimers();
    const spares = { warm: vi.fn(), release: vi.fn() } as unknown as SpareAudioContexts & { warm: ReturnType<typeof vi.fn>; release: ReturnType<typeof vi.fn> };
    // A browser starts nothing.
    const browser = renderHook(({ waiting }) => useMediaDevicesWarmUp(waiting, true, spares), { initialProps: { waiting: true } });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs * 2);
    expect(enumerateDevices).not.toHaveBeenCalled();
    expect(spares.warm).not.toHaveBeenCalled();
    browser.unmount();
    expect(spares.release).toHaveBeenCalledTimes(1);

    installFakeHost("linux");
    const desktop = renderHook(({ waiting, chosen }) => useMediaDevicesWarmUp(waiting, chosen, spares), { initialProps: { waiting: false, chosen: false } });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs * 2);
    expect(enumerateDevices).not.toHaveBeenCalled();
    desktop.rerender({ waiting: true, chosen: false });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs - 1);
    expect(enumerateDevices).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(enumerateDevices).toHaveBeenCalledTimes(1);
    // The microphone is captured by the host: no audio context is made.
    expect(spares.warm).not.toHaveBeenCalled();
    // A microphone chosen on the ready screen is the web view's: the spare is made a moment later.
    desktop.rerender({ waiting: true, chosen: true });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs);
    expect(spares.warm).toHaveBeenCalledTimes(1);
    // Once per page: another waiting record lists nothing more, but makes the spare again (the page may have released it).
    desktop.rerender({ waiting: false, chosen: true });
    desktop.rerender({ waiting: true, chosen: true });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs * 2);
    expect(enumerateDevices).toHaveBeenCalledTimes(1);
    expect(spares.warm).toHaveBeenCalledTimes(2);
    // Start pressed before the moment came: nothing is made.
    desktop.rerender({ waiting: false, chosen: true });
    desktop.rerender({ waiting: true, chosen: true });
    desktop.rerender({ waiting: false, chosen: true });
    await vi.advanceTimersByTimeAsync(mediaWarmUpDelayMs * 2);
    expect(spares.warm).toHaveBeenCalledTimes(2);
    expect(spares.release).toHaveBeenCalledTimes(1);
    desktop.unmount();
    expect(spares.release).toHaveBeenCalledTimes(2);
  });
});
