import { useEffect, useRef } from "react";
import { listen, type NativeEvent } from "./bridge";
import { isDesktopRuntime } from "./runtime";

/**
 * Listens to a host event while the component is mounted (desktop only; in a
 * browser it does nothing). The subscription is released on unmount, also
 * when the component goes away before the subscription has been confirmed.
 */
export function useNativeEvent<T>(event: string, handler: (event: NativeEvent<T>) => void, enabled = true): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;

  useEffect(() => {
    if (!enabled || !isDesktopRuntime()) return;
    let disposed = false;
    let unlisten: (() => void) | null = null;
    listen<T>(event, (e) => handlerRef.current(e)).then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (error: unknown) => console.warn(`Failed to listen to ${event}:`, error),
    );
    return () => {
      disposed = true;
      unlisten?.();
    };
  }, [event, enabled]);
}
