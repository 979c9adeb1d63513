/**
 * The device lists of the capture menus. System-sound endpoints come from
 * the desktop host (list_audio_devices; none in a browser); microphones
 * always come from the browser, because a chosen microphone is captured by
 * the web view itself. Refreshes on mount, on "devicechange" and whenever
 * the window gains focus; a refresh that finishes after a newer one started
 * (or after unmount) is discarded.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke, isDesktopRuntime } from "@/native";
import { spareAudioContexts } from "./audio-capture-service";
import type { SpareAudioContexts } from "./spare-audio-context";

/** An endpoint of the native list. */
export interface AudioDeviceInfo {
  id: string;
  name: string;
  source: "system" | "microphone";
  is_default: boolean;
}

/** A browser microphone. */
export interface BrowserAudioDevice {
  id: string;
  name: string;
  is_default: boolean;
}

export interface AudioDeviceLists {
  system: AudioDeviceInfo[];
  microphone: BrowserAudioDevice[];
}

export interface AudioDevicesState {
  devices: AudioDeviceLists;
  loading: boolean;
  error: boolean;
  refresh: () => Promise<void>;
  isDesktop: boolean;
}

const DEFAULT_LABEL_PREFIX = /^(?:default|默认)\s*-\s*/i;

/** The browser's audio inputs without the "communications" alias, labels without their "Default - " prefix. */
export function browserMicrophones(devices: readonly MediaDeviceInfo[]): BrowserAudioDevice[] {
  return devices
    .filter((device) => device.kind === "audioinput" && device.deviceId !== "communications")
    .map((device) => ({
      id: device.deviceId,
      name: device.label.replace(DEFAULT_LABEL_PREFIX, ""),
      is_default: device.deviceId === "default",
    }));
}

async function listBrowserMicrophones(): Promise<BrowserAudioDevice[]> {
  const mediaDevices = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
  if (!mediaDevices || typeof mediaDevices.enumerateDevices !== "function") {
    throw new Error("navigator.mediaDevices.enumerateDevices 不可用");
  }
  return browserMicrophones(await mediaDevices.enumerateDevices());
}

let mediaDevicesWarmed = false;

/**
 * Lists the web view's devices once, for nothing but the side effect: the
 * web view starts its media engine (plug-in registry, device monitors) on
 * its main thread at the first device list, which freezes the window for a
 * moment. Done while a record waits for its start, that moment is not the
 * press of Start. Only in the desktop host, once per page. Settles when the
 * list has come (or at once when there is nothing to do).
 */
export function warmMediaDevices(): Promise<void> {
  if (mediaDevicesWarmed || !isDesktopRuntime()) return Promise.resolve();
  const mediaDevices = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
  if (!mediaDevices || typeof mediaDevices.enumerateDevices !== "function") return Promise.resolve();
  mediaDevicesWarmed = true;
  return mediaDevices.enumerateDevices().then(
    () => undefined,
    () => undefined,
  );
}

/** How long after a waiting record's page shows the media engine is started. */
export const mediaWarmUpDelayMs = 1000;

/**
 * Soon after `waiting` turns true, starts the web view's media engine (see
 * `warmMediaDevices`). With `microphoneChosen` (a chosen microphone is
 * captured by the web view itself, in an audio context whose first run costs
 * the window the same kind of moment), it then makes the spare audio
 * context, in the desktop host. The spare is closed when the page goes.
 */
export function useMediaDevicesWarmUp(waiting: boolean, microphoneChosen = false, spares: SpareAudioContexts = spareAudioContexts): void {
  useEffect(() => {
    if (!waiting) return;
    let cancelled = false;
    const timer = setTimeout(() => {
      void warmMediaDevices().then(() => {
        if (!cancelled && microphoneChosen && isDesktopRuntime()) spares.warm();
      });
    }, mediaWarmUpDelayMs);
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [waiting, microphoneChosen, spares]);
  useEffect(() => () => spares.release(), [spares]);
}

export function useAudioDevices(): AudioDevicesState {
  const isDesktop = isDesktopRuntime();
  const [devices, setDevices] = useState<AudioDeviceLists>({ system: [], microphone: [] });
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState(false);
  const latest = useRef(0);
  const mounted = useRef(true);

  const refresh = useCallback(async () => {
    const number = ++latest.current;
    setLoading(true);
    let failed = false;
    let system: AudioDeviceInfo[] = [];
    let microphone: BrowserAudioDevice[] = [];
    const [nativeResult, browserResult] = await Promise.allSettled([
      isDesktop ? invoke<AudioDeviceInfo[]>("list_audio_devices") : Promise.resolve([] as AudioDeviceInfo[]),
      listBrowserMicrophones(),
    ]);
    if (nativeResult.status === "fulfilled") {
      system = (Array.isArray(nativeResult.value) ? nativeResult.value : []).filter((device) => device?.source === "system");
    } else {
      failed = true;
      console.error("获取系统音频设备失败:", nativeResult.reason);
    }
    if (browserResult.status === "fulfilled") {
      microphone = browserResult.value.filter((device) => device.id !== "");
    } else {
      failed = true;
      console.error("获取麦克风列表失败:", browserResult.reason);
    }
    if (!mounted.current || number !== latest.current) return;
    setDevices({ system, microphone });
    setError(failed);
    setLoading(false);
  }, [isDesktop]);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    const onChange = () => void refresh();
    const mediaDevices = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    mediaDevices?.addEventListener?.("devicechange", onChange);
    window.addEventListener("focus", onChange);
    return () => {
      mounted.current = false;
      mediaDevices?.removeEventListener?.("devicechange", onChange);
      window.removeEventListener("focus", onChange);
    };
  }, [refresh]);

  return { devices, loading, error, refresh, isDesktop };
}
