/**
 * Parts shown one painted frame late. When a page changes much at once (a
 * session's running layout replacing its ready screen), a part below the
 * fold that shows with the change is laid out and painted in a frame of its
 * own instead of lengthening the change's frame.
 */
import { useEffect, useState } from "react";

/** `shown`, but true only from the task after the frame that first painted it true; false at once. */
export function useShownAfterPaint(shown: boolean): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!shown) {
      setPainted(false);
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The frame's callbacks run before it is painted; the task queued from them runs after.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPainted(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [shown]);
  return shown && painted;
}
