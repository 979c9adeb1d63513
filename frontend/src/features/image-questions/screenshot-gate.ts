/**
 * The screenshot gate of one session record: open exactly while the record
 * is in progress. Every upload and image-question stream holds the abort
 * signal it acquired, so closing the gate abandons all of them at once.
 */
export interface ScreenshotGate {
  readonly recordId: number;
  /** Opening creates a fresh abort controller; closing aborts the current one; no change does nothing. */
  setActive(active: boolean): void;
  /** The current signal while open, null while closed. */
  acquire(): AbortSignal | null;
  readonly active: boolean;
}

export function createScreenshotGate(recordId: number): ScreenshotGate {
  let active = false;
  let controller = new AbortController();
  return {
    recordId,
    get active() {
      return active;
    },
    setActive(next) {
      if (next === active) return;
      active = next;
      if (next) controller = new AbortController();
      else controller.abort();
    },
    acquire() {
      return active ? controller.signal : null;
    },
  };
}

/**
 * Subscribes to an event source whose subscription resolves later (a host
 * event): events reach `onEvent` until disposed; a subscription that
 * resolves after disposal is released at once; `onReady` runs once it is in
 * place; a failure reaches `onError` unless disposed.
 */
export function subscribeUntilDisposed<T>(
  subscribe: (handler: (event: T) => void) => Promise<() => void>,
  onEvent: (event: T) => void,
  onReady?: () => void,
  onError?: (error: unknown) => void,
): () => void {
  let disposed = false;
  let release: (() => void) | null = null;
  subscribe((event) => {
    if (!disposed) onEvent(event);
  }).then(
    (unsubscribe) => {
      if (disposed) {
        unsubscribe();
        return;
      }
      release = unsubscribe;
      onReady?.();
    },
    (error: unknown) => {
      if (!disposed) onError?.(error);
    },
  );
  return () => {
    disposed = true;
    const kept = release;
    release = null;
    kept?.();
  };
}
