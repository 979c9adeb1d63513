/**
 * `RecognitionStatus`: what the page tells of its two recognition channels.
 * Each channel's errors show as one notice per channel (the main channel's
 * as an error, the auxiliary one's as a warning, each under its own id, so a
 * repeated failure replaces its notice). One fault that fails both channels
 * alike (the same text, as when the recognition service itself fails) shows
 * once, as the main channel's error: the auxiliary channel's notice is left
 * out while the main channel's notice of that text is on show or the main
 * channel is still down with it, and gives way when the main channel's
 * notice of its text comes after it.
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
  /** Shows the notice (replacing the one of that id); `onClose` runs once it is gone. */
  error(id: string, text: string, onClose: () => void): void;
  warning(id: string, text: string, onClose: () => void): void;
  dismiss(id: string): void;
}

export interface RecognitionStatusSnapshot {
  /** The main channel lost its stream and recognises nothing meanwhile. */
  mainLost: boolean;
}

/** One channel's notice on show: its text, and which showing it is (a replaced notice's close is not this one's). */
interface Shown {
  text: string | null;
  showing: number;
}

export class RecognitionStatus {
  private readonly store = new SnapshotStore<RecognitionStatusSnapshot>({ mainLost: false });
  /** The text of the main channel's error since it last was ready. */
  private mainError: string | null = null;
  private readonly main: Shown = { text: null, showing: 0 };
  private readonly auxiliary: Shown = { text: null, showing: 0 };

  constructor(private readonly notify: RecognitionNotifier) {}

  readonly subscribe = this.store.subscribe;
  readonly getSnapshot = this.store.getSnapshot;

  mainFailed(text: string): void {
    this.mainError = text;
    if (this.auxiliary.text === text) {
      this.auxiliary.text = null;
      this.notify.dismiss(auxiliaryRecognitionToastId);
    }
    this.notify.error(mainRecognitionToastId, text, this.show(this.main, text));
  }

  auxiliaryFailed(text: string): void {
    if (text === this.main.text || text === this.mainError) return;
    this.notify.warning(auxiliaryRecognitionToastId, text, this.show(this.auxiliary, text));
  }

  mainLost(): void {
    this.setMainLost(true);
  }

  mainReady(): void {
    this.mainError = null;
    this.setMainLost(false);
  }

  /** Marks the channel's notice as on show; the returned callback marks it gone. */
  private show(shown: Shown, text: string): () => void {
    const showing = ++shown.showing;
    shown.text = text;
    return () => {
      if (shown.showing === showing) shown.text = null;
    };
  }

  private setMainLost(mainLost: boolean): void {
    if (this.store.getSnapshot().mainLost !== mainLost) this.store.set({ mainLost });
  }
}
