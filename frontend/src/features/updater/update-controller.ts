/**
 * The update dialog's logic without React: three seconds after start it asks
 * the host's updater for a newer version, holds the dialog open while one is
 * available, and on the button downloads and installs it with progress, then
 * restarts the program. Plain TypeScript over a port, so the timings and
 * texts are tested with fake timers.
 */
import { SnapshotStore } from "@/lib/snapshot-store";
import type { UpdateDownloadEvent, UpdateInfo } from "@/native";
import { applyDownloadEvent, initialUpdateProgress, type UpdateProgress } from "./update-progress";

export const UPDATE_CHECK_DELAY_MS = 3_000;
export const UPDATE_CHECK_TIMEOUT_MS = 15_000;
export const UPDATE_INSTALL_TIMEOUT_MS = 120_000;

export const updateTexts = {
  noNotes: "No release notes available.",
  installedToast: "Update installed. Restarting the app…",
  restartFailed: "Please quit and reopen Brindlow to finish the update.",
  installedRestartFailed: "The update is installed. Please quit and reopen Brindlow to finish.",
  installFailed: (downloadUrl: string) =>
    `The update could not be installed. Check your connection and try again, or download it from ${downloadUrl}.`,
  unavailableToast: (downloadUrl: string) =>
    `Automatic updates are unavailable. Please download the latest version from ${downloadUrl}.`,
} as const;

/** What the controller needs from the host (and the page). */
export interface UpdaterPort {
  isDesktop(): boolean;
  check(options: { timeout: number; headers: Record<string, string> }): Promise<UpdateInfo | null>;
  downloadAndInstall(onEvent: (event: UpdateDownloadEvent) => void, options: { timeout: number }): Promise<void>;
  /** Releases the checked update. */
  close(): Promise<void>;
  /** Restarts the program; settles only when that failed. */
  restart(): Promise<unknown>;
  successToast(text: string): void;
  /** The product web site's download address, for the failure texts. */
  downloadUrl: string;
}

export interface UpdateState {
  available: boolean;
  updating: boolean;
  progress: UpdateProgress;
  version: string;
  notes: string;
  open: boolean;
  installed: boolean;
  busy: boolean;
  error: string | null;
}

export const initialUpdateState: UpdateState = Object.freeze({
  available: false,
  updating: false,
  progress: initialUpdateProgress,
  version: "",
  notes: "",
  open: false,
  installed: false,
  busy: false,
  error: null,
});

export class UpdateController {
  readonly state = new SnapshotStore<UpdateState>(initialUpdateState);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private disposed = false;
  private started = false;
  private held: UpdateInfo | null = null;
  // Read and set synchronously on each press, so a second press before the
  // next render starts nothing.
  private busy = false;

  constructor(private readonly port: UpdaterPort) {}

  private patch(change: Partial<UpdateState>): void {
    if (this.disposed) return;
    this.state.update((current) => ({ ...current, ...change }));
  }

  /** Schedules the one check of this page's life (desktop host only). */
  start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    if (!this.port.isDesktop()) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.check();
    }, UPDATE_CHECK_DELAY_MS);
  }

  private async check(): Promise<void> {
    let update: UpdateInfo | null;
    try {
      update = await this.port.check({ timeout: UPDATE_CHECK_TIMEOUT_MS, headers: { "Cache-Control": "no-cache" } });
    } catch (error) {
      console.error("Failed to check for updates:", error);
      return;
    }
    if (!update) return;
    if (this.disposed) {
      this.port.close().catch(() => {});
      return;
    }
    this.held = update;
    const notes = typeof update.body === "string" && update.body.trim() !== "" ? update.body : updateTexts.noNotes;
    this.patch({ available: true, version: update.version, notes, open: true });
  }

  /** A request to close the dialog; refused while an update is available. */
  requestClose(): boolean {
    if (this.state.getSnapshot().available) return false;
    this.patch({ open: false });
    return true;
  }

  /** "Update now", or "Restart now" once installed. */
  async press(): Promise<void> {
    if (!this.port.isDesktop() || this.busy || !this.held) return;
    this.busy = true;
    this.patch({ busy: true, error: null });
    try {
      if (this.state.getSnapshot().installed) {
        try {
          await this.port.restart();
        } catch {
          this.patch({ error: updateTexts.restartFailed });
        }
        return;
      }
      this.patch({ updating: true, progress: initialUpdateProgress });
      try {
        await this.port.downloadAndInstall(
          (event) => this.patch({ progress: applyDownloadEvent(this.state.getSnapshot().progress, event) }),
          { timeout: UPDATE_INSTALL_TIMEOUT_MS },
        );
      } catch (error) {
        console.error("Failed to install update:", error);
        this.patch({ error: updateTexts.installFailed(this.port.downloadUrl) });
        return;
      }
      this.patch({ installed: true });
      this.port.successToast(updateTexts.installedToast);
      try {
        await this.port.restart();
      } catch (error) {
        console.error("Failed to restart after update:", error);
        this.patch({ error: updateTexts.installedRestartFailed });
      }
    } finally {
      this.busy = false;
      this.patch({ busy: false, updating: false });
    }
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.held) this.port.close().catch(() => {});
    this.held = null;
    this.state.clearListeners();
  }
}
