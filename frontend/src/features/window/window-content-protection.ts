/**
 * Keeping the main window out of screen capture, as the page sees it: the
 * host applies the stored wish at start and reports every change; the page
 * shows the status and lets the user switch it.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import type { ContentProtectionStatus } from "./window-status";
import { invoke, listen, type UnlistenFn } from "@/native";
import { readScreenShareHiddenPreference, writeScreenShareHiddenPreference } from "./screen-share-hidden-preference";

export const contentProtectionStatusEvent = "window-content-protection-status-changed";

export function isContentProtectionStatus(value: unknown): value is ContentProtectionStatus {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.desired === "boolean" &&
    typeof v.effective === "boolean" &&
    typeof v.supported === "boolean" &&
    (v.reason === null || typeof v.reason === "string")
  );
}

/** What the page assumes when the host could not be asked. */
export const contentProtectionFallbackStatus: ContentProtectionStatus = {
  desired: false,
  effective: false,
  supported: true,
  reason: "apply_failed",
};

/** Checks a host reply and keeps its `desired` as the user's wish. */
export function acceptContentProtectionStatus(value: unknown): ContentProtectionStatus {
  if (!isContentProtectionStatus(value)) throw new Error("Invalid window content protection status response");
  writeScreenShareHiddenPreference(value.desired);
  return value;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export interface WindowContentProtection {
  status: ContentProtectionStatus | null;
  isPending: boolean;
  error: string | null;
  setEnabled: (wanted: boolean) => Promise<ContentProtectionStatus>;
}

export function useWindowContentProtection(enabled: boolean): WindowContentProtection {
  const [status, setStatus] = useState<ContentProtectionStatus | null>(null);
  const [isPending, setPending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Only the newest request may change the state.
  const latestRequest = useRef(0);

  const setEnabled = useCallback(
    async (wanted: boolean): Promise<ContentProtectionStatus> => {
      if (!enabled) return contentProtectionFallbackStatus;
      const request = ++latestRequest.current;
      setPending(true);
      setError(null);
      try {
        const accepted = acceptContentProtectionStatus(await invoke("set_window_content_protected", { enabled: wanted }));
        if (request === latestRequest.current) setStatus(accepted);
        return accepted;
      } catch (failure) {
        if (request === latestRequest.current) {
          setStatus(contentProtectionFallbackStatus);
          setError(messageOf(failure));
        }
        return contentProtectionFallbackStatus;
      } finally {
        if (request === latestRequest.current) setPending(false);
      }
    },
    [enabled],
  );

  useEffect(() => {
    if (!enabled) {
      latestRequest.current++;
      setStatus(null);
      setPending(false);
      setError(null);
      return;
    }
    let disposed = false;
    let unlisten: UnlistenFn | null = null;
    listen<unknown>(contentProtectionStatusEvent, (event) => {
      if (disposed || !isContentProtectionStatus(event.payload)) return;
      writeScreenShareHiddenPreference(event.payload.desired);
      setStatus(event.payload);
    }).then(
      (release) => {
        if (disposed) {
          release();
          return;
        }
        unlisten = release;
        void setEnabled(readScreenShareHiddenPreference());
      },
      (failure: unknown) => {
        if (disposed) return;
        setStatus(contentProtectionFallbackStatus);
        setError(messageOf(failure));
      },
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [enabled, setEnabled]);

  return { status, isPending, error, setEnabled };
}

/** The kind of problem the layout warns about once per change; null when there is none. */
export function contentProtectionProblem(status: ContentProtectionStatus | null, error: string | null): string | null {
  if (status && !status.supported) return "unsupported";
  if (status?.reason) return status.reason;
  if (error) return "apply_failed";
  return null;
}
