/**
 * Keeps the reader's place in a list whose newest card is inserted at the
 * top. While the reader is at the top, the list simply follows the newest
 * card. Once the reader has scrolled down, the first card still visible is
 * the anchor: whenever the content above it changes height (a card inserted,
 * an answer growing), the scroll position is corrected so the anchor stays
 * where it was on the screen. The browser's own scroll anchoring is switched
 * off for the container so the two do not fight.
 */
import { SnapshotStore } from "@/lib/snapshot-store";

export const followingThresholdPx = 16;
export const anchorCorrectionThresholdPx = 0.5;
export const defaultSuspendMs = 600;
export const recaptureDelayMs = 16;

interface Anchor {
  id: string;
  /** Top of the card below the container's top, in px. */
  offset: number;
  /** The container's scroll position when taken. */
  position: number;
  /** From the scroll position to the end of the scrollable content. */
  distanceToEnd: number;
}

export interface ScrollAnchorSource {
  getItemElement(id: string): Element | null | undefined;
  /** The cards' ids in list order. */
  itemIds(): readonly string[];
  topThreshold?: number;
}

export interface ScrollAnchorClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  requestAnimationFrame(callback: () => void): unknown;
  cancelAnimationFrame(handle: unknown): void;
}

const browserClock: ScrollAnchorClock = {
  now: () => performance.now(),
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (handle) => window.clearTimeout(handle as number),
  requestAnimationFrame: (callback) => window.requestAnimationFrame(() => callback()),
  cancelAnimationFrame: (handle) => window.cancelAnimationFrame(handle as number),
};

export class ScrollAnchor {
  private container: HTMLElement | null = null;
  private anchor: Anchor | null = null;
  private suspendedUntil = 0;
  private suspendTimer: unknown = null;
  private frame: unknown = null;
  private readonly following = new SnapshotStore(true);
  private teardown: (() => void) | null = null;
  readonly isFollowingRef = { current: true };

  constructor(
    private readonly source: ScrollAnchorSource,
    private readonly clock: ScrollAnchorClock = browserClock,
  ) {}

  private get threshold(): number {
    return this.source.topThreshold ?? followingThresholdPx;
  }

  /** Starts watching a container (one at a time); `detach` restores it. */
  attach(container: HTMLElement): void {
    this.detach();
    this.container = container;
    this.anchor = null;
    this.suspendedUntil = 0;
    const previousAnchoring = container.style.overflowAnchor;
    container.style.overflowAnchor = "none";
    const onScroll = () => this.onScroll();
    container.addEventListener("scroll", onScroll, { passive: true });

    // Every child's size change may move the anchor; children come and go with the cards.
    let resizeObserver: ResizeObserver | null = null;
    let mutationObserver: MutationObserver | null = null;
    if (typeof ResizeObserver !== "undefined") {
      const resize = new ResizeObserver(() => this.restore());
      resizeObserver = resize;
      for (const child of Array.from(container.children)) resize.observe(child);
      if (typeof MutationObserver !== "undefined") {
        mutationObserver = new MutationObserver((records) => {
          for (const record of records) {
            record.addedNodes.forEach((node) => node instanceof Element && resize.observe(node));
            record.removedNodes.forEach((node) => node instanceof Element && resize.unobserve(node));
          }
        });
        mutationObserver.observe(container, { childList: true });
      }
    }
    this.teardown = () => {
      container.removeEventListener("scroll", onScroll);
      resizeObserver?.disconnect();
      mutationObserver?.disconnect();
      container.style.overflowAnchor = previousAnchoring;
    };
    this.recapture();
  }

  detach(): void {
    this.teardown?.();
    this.teardown = null;
    this.container = null;
    this.anchor = null;
    if (this.frame !== null) this.clock.cancelAnimationFrame(this.frame);
    this.frame = null;
    if (this.suspendTimer !== null) this.clock.clearTimeout(this.suspendTimer);
    this.suspendTimer = null;
  }

  readonly subscribeFollowing = this.following.subscribe;

  isSuspended(): boolean {
    return this.clock.now() < this.suspendedUntil;
  }

  /** Stops correcting for a while (a jump the page makes itself); the anchor is taken again afterwards. */
  suspend = (durationMs: number = defaultSuspendMs): void => {
    this.suspendedUntil = Math.max(this.suspendedUntil, this.clock.now() + durationMs);
    this.anchor = null;
    if (this.suspendTimer !== null) this.clock.clearTimeout(this.suspendTimer);
    this.suspendTimer = this.clock.setTimeout(
      () => {
        this.suspendTimer = null;
        this.recapture();
      },
      this.suspendedUntil - this.clock.now() + recaptureDelayMs,
    );
  };

  onScroll(): void {
    const c = this.container;
    if (!c) return;
    const position = c.scrollTop;
    if (position <= this.threshold) {
      this.anchor = null;
      this.setFollowing(true);
    } else {
      this.setFollowing(false);
      if (this.anchor) {
        const delta = position - this.anchor.position;
        this.anchor = { ...this.anchor, offset: this.anchor.offset - delta, position, distanceToEnd: c.scrollHeight - position };
      }
    }
    if (this.frame === null) {
      this.frame = this.clock.requestAnimationFrame(() => {
        this.frame = null;
        if (this.isSuspended()) return;
        // Content above the anchor may have changed since the last correction
        // without its resize having been reported yet (that comes after this
        // frame's callbacks): correct for it first, or the new anchor would
        // take the shifted place as the reader's.
        this.restore();
        this.recapture();
      });
    }
  }

  /** Takes the anchor from the first card still visible at the container's top. */
  recapture = (): void => {
    const c = this.container;
    if (!c) return;
    const position = c.scrollTop;
    if (position <= this.threshold) {
      this.anchor = null;
      this.setFollowing(true);
      return;
    }
    this.setFollowing(false);
    const top = c.getBoundingClientRect().top;
    this.anchor = null;
    for (const id of this.source.itemIds()) {
      const element = this.source.getItemElement(id);
      if (!element) continue;
      const rect = element.getBoundingClientRect();
      if (rect.bottom > top + 1) {
        this.anchor = { id, offset: rect.top - top, position, distanceToEnd: c.scrollHeight - position };
        return;
      }
    }
  };

  /** Moves the scroll position so the anchor card stays where it was on the screen. */
  restore(): void {
    const c = this.container;
    const anchor = this.anchor;
    if (!c || !anchor || this.isSuspended()) return;
    const position = c.scrollTop;
    const delta = position - anchor.position;
    const top = c.getBoundingClientRect().top;
    const element = this.source.getItemElement(anchor.id);
    const present = element && c.contains(element);
    const correction = present
      ? element.getBoundingClientRect().top - top - (anchor.offset - delta)
      : c.scrollHeight - position - (anchor.distanceToEnd - delta);
    if (!Number.isFinite(correction) || Math.abs(correction) < anchorCorrectionThresholdPx) return;
    const max = Math.max(0, c.scrollHeight - c.clientHeight);
    const next = Math.min(max, Math.max(0, position + correction));
    if (next === position) return;
    c.scrollTop = next;
    const now = c.scrollTop;
    this.anchor = present ? { id: anchor.id, offset: element.getBoundingClientRect().top - top, position: now, distanceToEnd: c.scrollHeight - now } : null;
  }

  private setFollowing(following: boolean): void {
    this.isFollowingRef.current = following;
    this.following.set(following);
  }
}
