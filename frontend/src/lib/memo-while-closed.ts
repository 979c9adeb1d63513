import { memo, type FunctionComponent } from "react";

/**
 * A dialog that skips its renders while it stays closed. Closed, it shows
 * nothing, yet its body (the texts it looks up, the children it builds) ran
 * on every render of its page, which a live session re-renders many times
 * while it starts. It renders on opening, with the props of that moment, and
 * on every render while open and at the one that closes it (its closing
 * animation runs on its own state).
 */
export function memoWhileClosed<P extends { open: boolean }>(dialog: FunctionComponent<P>) {
  return memo(dialog, (previous, next) => !previous.open && !next.open);
}
