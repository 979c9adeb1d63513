import { useEffect, useState } from "react";
import { ValueThrottle } from "./value-throttle";

/** The value, passed on at most once per interval while `active`; at once while inactive. */
export function useThrottledValue<T>(value: T, intervalMs: number, active: boolean): T {
  const [shown, setShown] = useState(value);
  const [throttle] = useState(() => new ValueThrottle<T>(intervalMs, (next) => setShown(() => next)));
  useEffect(() => {
    throttle.push(value, active);
  }, [throttle, value, active]);
  useEffect(() => () => throttle.cancel(), [throttle]);
  // Inactive: the current value at once, without waiting for the effect.
  return active ? shown : value;
}
