/**
 * A minimal typed event emitter (on, off, emit) for the capture service and
 * the speech clients. Listeners run in registration order; one listener that
 * throws is reported on the console and does not keep the others from
 * running, so a failing page callback cannot break a socket or bridge handler.
 */
export type EventListener<T> = (payload: T) => void;

type EmitArgs<T> = [T] extends [void] ? [] : [payload: T];

export class EventEmitter<Events extends { [name: string]: unknown }> {
  private readonly listeners = new Map<keyof Events, Set<EventListener<never>>>();

  on<K extends keyof Events>(event: K, listener: EventListener<Events[K]>): void {
    let set = this.listeners.get(event);
    if (!set) {
      set = new Set();
      this.listeners.set(event, set);
    }
    set.add(listener as EventListener<never>);
  }

  off<K extends keyof Events>(event: K, listener: EventListener<Events[K]>): void {
    this.listeners.get(event)?.delete(listener as EventListener<never>);
  }

  emit<K extends keyof Events>(event: K, ...args: EmitArgs<Events[K]>): void {
    const set = this.listeners.get(event);
    if (!set || set.size === 0) return;
    for (const listener of [...set]) {
      try {
        (listener as EventListener<unknown>)(args[0]);
      } catch (error) {
        console.error(`事件 ${String(event)} 的监听器出错:`, error);
      }
    }
  }

  /** Forgets every listener of every event. */
  removeAllListeners(): void {
    this.listeners.clear();
  }

  listenerCount(event: keyof Events): number {
    return this.listeners.get(event)?.size ?? 0;
  }
}
