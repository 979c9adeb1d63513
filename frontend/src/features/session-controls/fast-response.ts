/**
 * The record's fast-response mode. Unlike the tool switches it is kept by the
 * service (`info.fast_response` of the record): switching it on first asks
 * whether the service offers it (protocol version 3, available), then posts
 * the new setting, which must come back confirmed.
 */
import { apiRequest } from "@/services/api-client";

export const fastResponseCapabilityProtocolVersion = 3;
export const fastResponseCapabilityTimeoutMs = 5000;
export const fastResponseSettingTimeoutMs = 10_000;
export const fastResponseNotConfirmed = "Fast mode settings were not confirmed";

export class FastResponseUnavailableError extends Error {
  constructor(message = "Fast response is unavailable") {
    super(message);
    this.name = "FastResponseUnavailableError";
  }
}

/** Resolves when fast response may be switched on; nothing is asked when switching it off. */
export async function checkFastResponseCapabilities(enabled: boolean, signal?: AbortSignal): Promise<void> {
  if (!enabled) return;
  let data: { protocol_version?: unknown; available?: unknown } | undefined;
  try {
    const reply = await apiRequest<{ protocol_version?: unknown; available?: unknown }>({
      url: "/copilot/fast_response_capabilities",
      method: "GET",
      timeout: fastResponseCapabilityTimeoutMs,
      ...(signal ? { signal } : {}),
    });
    data = reply.data;
  } catch {
    throw new FastResponseUnavailableError();
  }
  if (data?.protocol_version !== fastResponseCapabilityProtocolVersion || data.available !== true) throw new FastResponseUnavailableError();
}

export interface FastResponseSettingReply {
  record_id?: number;
  fast_response: boolean;
  [key: string]: unknown;
}

/** Changes the record's fast-response mode; resolves with the service's confirmed reply. */
export async function updateFastResponseSetting(recordId: number, enabled: boolean, signal?: AbortSignal): Promise<FastResponseSettingReply> {
  await checkFastResponseCapabilities(enabled, signal);
  const reply = await apiRequest<Record<string, unknown>>({
    url: "/copilot/fast_response_settings",
    method: "POST",
    data: { record_id: recordId, fast_response: enabled },
    timeout: fastResponseSettingTimeoutMs,
    ...(signal ? { signal } : {}),
  });
  const body = reply.data && typeof reply.data === "object" ? reply.data : {};
  const refused = body.code !== undefined && body.code !== 0 && body.code !== "0";
  if (refused || body.fast_response !== enabled) {
    throw new Error(typeof body.message === "string" && body.message ? body.message : fastResponseNotConfirmed);
  }
  return body as FastResponseSettingReply;
}

export interface FastResponseContext {
  recordId: number;
  /** The cached record's setting. */
  enabled: boolean;
  isWrittenTest: boolean;
  finishing: boolean;
  finished: boolean;
}

export interface FastResponseToggleDependencies {
  update?: typeof updateFastResponseSetting;
  /** Merges the confirmed reply into the cached record's info. */
  mergeReply(reply: FastResponseSettingReply): void;
  /** A failure: the error (an `Error`) or anything else that was thrown. */
  onFailure(error: unknown): void;
  /** Fetches the record again (after a failure, so the switch shows the service's state). */
  refetch(): void | Promise<void>;
}

/**
 * The fast-response switch: interviews only, one change at a time, never
 * while the session is finishing or once the record is finished.
 */
export class FastResponseToggle {
  private inFlight = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: FastResponseToggleDependencies) {}

  isPending = (): boolean => this.inFlight;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Resolves once the change (if one was started) is settled; true when the service confirmed it. */
  async toggle(context: FastResponseContext): Promise<boolean> {
    if (this.inFlight || context.isWrittenTest || context.finishing || context.finished) return false;
    this.setInFlight(true);
    try {
      const reply = await (this.deps.update ?? updateFastResponseSetting)(context.recordId, !context.enabled);
      this.deps.mergeReply(reply);
      return true;
    } catch (error) {
      this.deps.onFailure(error);
      // A failed reload leaves the cached state as it was; the failure is already shown.
      await Promise.resolve()
        .then(() => this.deps.refetch())
        .catch(() => undefined);
      return false;
    } finally {
      this.setInFlight(false);
    }
  }

  private setInFlight(value: boolean): void {
    this.inFlight = value;
    for (const listener of [...this.listeners]) listener();
  }
}
