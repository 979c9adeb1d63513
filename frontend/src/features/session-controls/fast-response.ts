/**
 * The record's fast-response mode. Unlike the tool switches it is kept by the
 * service (`info.fast_response` of the record): switching it on first asks
 * whether the service offers it (protocol version 3, available), then posts
 * the new setting, which must come back confirmed.
 */
import { SnapshotStore } from "@/lib/snapshot-store";
import { getFastResponseCapabilities, postFastResponseSetting, type FastResponseSettingReply } from "@/services/api-endpoint-hooks";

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
  const capability = await getFastResponseCapabilities(fastResponseCapabilityTimeoutMs, signal).catch(() => null);
  if (capability?.protocol_version !== fastResponseCapabilityProtocolVersion || !capability.available) throw new FastResponseUnavailableError();
}

/** Changes the record's fast-response mode; resolves with the service's confirmed reply. */
export async function updateFastResponseSetting(recordId: number, enabled: boolean, signal?: AbortSignal): Promise<FastResponseSettingReply> {
  await checkFastResponseCapabilities(enabled, signal);
  const outcome = await postFastResponseSetting(recordId, enabled, fastResponseSettingTimeoutMs, signal);
  if ("refused" in outcome) throw new Error(outcome.refused ?? fastResponseNotConfirmed);
  return outcome.confirmed;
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
  private readonly inFlight = new SnapshotStore(false);

  constructor(private readonly deps: FastResponseToggleDependencies) {}

  readonly isPending = this.inFlight.getSnapshot;
  readonly subscribe = this.inFlight.subscribe;

  /** Resolves once the change (if one was started) is settled; true when the service confirmed it. */
  async toggle(context: FastResponseContext): Promise<boolean> {
    if (this.inFlight.getSnapshot() || context.isWrittenTest || context.finishing || context.finished) return false;
    this.inFlight.set(true);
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
      this.inFlight.set(false);
    }
  }
}
