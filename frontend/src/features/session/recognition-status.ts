/**
 * `RecognitionStatus`: what the page tells of its two recognition channels.
 * Each channel's errors show as one notice per channel (the main channel's
 * as an error, the auxiliary one's as a warning, each under its own id, so a
 * repeated failure replaces its notice); one fault that fails both channels
 * alike (the same text, as when the recognition service itself fails) shows
 * once, as the main channel's error.
 *
 * It also keeps whether the main channel has lost its stream: audio is then
 * captured but nothing is recognised until the channel is ready again (by a
 * reconnect of its own, or the user's), which the status strip must say
 * instead of "Recording".
 */
import { SnapshotStore } from "@/lib/snapshot-store";

export const mainRecognitionToastId = "main-asr-transcriber-error";
export const auxiliaryRecognitionToastId = "aux-asr-transcriber-error";

export interface RecognitionNotifier {
  error(id: string, text: string): void;
  warning(id: string, text: string): void;
  dismiss(id: string): void;
}

export interface RecognitionStatusSnapshot {
  /** The main channel lost its stream and recognises nothing meanwhile. */
  mainLost: boolean;
}

export class RecognitionStatus {
  private readonly store = new SnapshotStore<RecognitionStatusSnapshot>({ mainLost: false });
  /** The text of the main channel's error since it last was ready. */
  private mainError: string | null = null;
  /** The text of the auxiliary warning on show, if any. */
  private auxiliaryShown: string | null = null;

  constructor(private readonly notify: RecognitionNotifier) {}

  readonly subscribe = this.store.subscribe;
  readonly getSnapshot = this.store.getSnapshot;

  mainFailed(text: string): void {
    this.mainError = text;
    // The auxiliary channel's notice of the same fault gives way to this one.
    if (this.auxiliaryShown === text) {
      this.notify.dismiss(auxiliaryRecognitionToastId);
      this.auxiliaryShown = null;
    }
    this.notify.error(mainRecognitionToastId, text);
  }

  auxiliaryFailed(text: string): void {
    if (text === this.mainError) return;
    this.auxiliaryShown = text;
    this.notify.warning(auxiliaryRecognitionToastId, text);
  }

  mainLost(): void {
    this.setMainLost(true);
  }

  mainReady(): void {
    this.mainError = null;
    this.setMainLost(false);
  }

  auxiliaryReady(): void {
    this.auxiliaryShown = null;
  }

  private setMainLost(mainLost: boolean): void {
    if (this.store.getSnapshot().mainLost !== mainLost) this.store.set({ mainLost });
  }
}
