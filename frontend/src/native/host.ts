/**
 * The object the desktop host injects into the top frame of pages at the
 * local origin (docs/bridge.md). Its presence is the one sign that the page
 * runs inside the desktop window; a browser has no such object.
 */
export type HostPlatform = "linux" | "windows" | "macos";

export interface HostEventEnvelope {
  event: string;
  payload: unknown;
}

export interface HostChannel {
  readonly id: number;
  close(): void;
}

export interface BrindlowHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (envelope: HostEventEnvelope) => void): number;
  unlisten(event: string, id: number): void;
  channel(onmessage: (message: unknown) => void): HostChannel;
  readonly platform: HostPlatform;
}

declare global {
  interface Window {
    __BRINDLOW_HOST__?: BrindlowHost;
  }
}

/** The host bridge, or null in a browser (or when even looking throws). */
export function getHost(): BrindlowHost | null {
  try {
    if (typeof window === "undefined") return null;
    return window.__BRINDLOW_HOST__ ?? null;
  } catch {
    return null;
  }
}

export class DesktopHostUnavailableError extends Error {
  constructor(what: string) {
    super(`Desktop host is not available: ${what}`);
    this.name = "DesktopHostUnavailableError";
  }
}

export function requireHost(what: string): BrindlowHost {
  const host = getHost();
  if (!host) throw new DesktopHostUnavailableError(what);
  return host;
}
