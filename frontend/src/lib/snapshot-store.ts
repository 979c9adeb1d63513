/**
 * A value that plain classes own and React reads: `getSnapshot` returns the
 * current value synchronously, `subscribe` reports every change. The two
 * methods are bound, so they can be handed to `useSyncExternalStore` as they
 * are (`useSnapshot` does that).
 *
 * Classes keep one `SnapshotStore` for the state they expose and call `set`
 * (or `update`) when it changes; a value equal by `Object.is` to the current
 * one notifies nobody.
 */
import { useSyncExternalStore } from "react";

export class SnapshotStore<T> {
  private value: T;
  private readonly listeners = new Set<(value: T) => void>();

  constructor(initial: T) {
    this.value = initial;
  }

  getSnapshot = (): T => this.value;

  subscribe = (listener: (value: T) => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  set(next: T): void {
    if (Object.is(next, this.value)) return;
    this.value = next;
    // A listener may unsubscribe itself (or another) while being told.
    for (const listener of [...this.listeners]) listener(next);
  }

  update(change: (current: T) => T): void {
    this.set(change(this.value));
  }

  /** Forgets every listener, for an owner that is being disposed. */
  clearListeners(): void {
    this.listeners.clear();
  }
}

/** The store's current value; re-renders when it changes. */
export function useSnapshot<T>(store: Pick<SnapshotStore<T>, "subscribe" | "getSnapshot">): T {
  return useSyncExternalStore(store.subscribe, store.getSnapshot, store.getSnapshot);
}
