/**
 * The React adapter of `ScrollAnchor`: attached to the container while it is
 * given and enabled, the restore step after every render.
 */
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { ScrollAnchor, followingThresholdPx } from "./scroll-anchor";

export interface UseScrollAnchorOptions {
  container: HTMLElement | null;
  getItemElement(id: string): Element | null | undefined;
  /** The cards' ids in list order. */
  itemIds: readonly string[];
  topThreshold?: number;
  enabled?: boolean;
}

export interface ScrollAnchorApi {
  suspend(durationMs?: number): void;
  recapture(): void;
  isFollowingRef: { readonly current: boolean };
  subscribeFollowing(listener: (following: boolean) => void): () => void;
}

export function useScrollAnchor({ container, getItemElement, itemIds, topThreshold = followingThresholdPx, enabled = true }: UseScrollAnchorOptions): ScrollAnchorApi {
  const latest = useRef({ getItemElement, itemIds, topThreshold });
  latest.current = { getItemElement, itemIds, topThreshold };
  const [anchor] = useState(
    () =>
      new ScrollAnchor({
        getItemElement: (id) => latest.current.getItemElement(id),
        itemIds: () => latest.current.itemIds,
        get topThreshold() {
          return latest.current.topThreshold;
        },
      }),
  );
  useEffect(() => {
    if (!container || !enabled) return;
    anchor.attach(container);
    return () => anchor.detach();
  }, [anchor, container, enabled]);
  // Runs after every render, before the browser paints: the correction never shows as a jump.
  useLayoutEffect(() => {
    anchor.restore();
  });
  return { suspend: anchor.suspend, recapture: anchor.recapture, isFollowingRef: anchor.isFollowingRef, subscribeFollowing: anchor.subscribeFollowing };
}
