/**
 * How many cards arrived at the top while the reader was looking further
 * down the list. The count grows only while the list does not follow its
 * newest card, and goes back to 0 when the reader returns to the top, when
 * cards are removed and once the record has ended.
 */
import { useEffect, useRef, useState } from "react";
import type { ScrollAnchorApi } from "@/features/session-controls/use-scroll-anchor";

export interface NewCardCounter {
  count: number;
  reset(): void;
}

export function useNewCardCounter(cardCount: number, ended: boolean, anchor: Pick<ScrollAnchorApi, "isFollowingRef" | "subscribeFollowing">): NewCardCounter {
  const [count, setCount] = useState(0);
  const previousCount = useRef(cardCount);
  const { isFollowingRef, subscribeFollowing } = anchor;
  useEffect(() => {
    const grown = cardCount - previousCount.current;
    previousCount.current = cardCount;
    if (grown < 0 || ended) setCount(0);
    else if (grown > 0 && !isFollowingRef.current) setCount((current) => current + grown);
  }, [cardCount, ended, isFollowingRef]);
  useEffect(() => subscribeFollowing((following) => following && setCount(0)), [subscribeFollowing]);
  return { count, reset: () => setCount(0) };
}
