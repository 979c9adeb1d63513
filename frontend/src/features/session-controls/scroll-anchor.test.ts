// @vitest-environment jsdom
// The reading anchor over a list with simulated geometry: cards stacked in a
// container of 300 px whose top is at 100 px on the screen.
import { describe, expect, it } from "vitest";
import { ScrollAnchor, type ScrollAnchorClock } from "./scroll-anchor";

function list(heights: Record<string, number>, order: string[]) {
  const state = { order: [...order], heights: { ...heights }, scrollTop: 0 };
  const containerTop = 100;
  const total = () => state.order.reduce((sum, id) => sum + state.heights[id]!, 0);
  const container = document.createElement("div");
  Object.defineProperties(container, {
    scrollTop: {
      get: () => state.scrollTop,
      set: (v: number) => (state.scrollTop = Math.max(0, Math.min(v, Math.max(0, total() - 300)))),
    },
    scrollHeight: { get: () => Math.max(total(), 300) },
    clientHeight: { get: () => 300 },
  });
  container.getBoundingClientRect = () => ({ top: containerTop, bottom: containerTop + 300 }) as DOMRect;
  const elements = new Map<string, Element>();
  const element = (id: string) => {
    if (!state.order.includes(id)) return null;
    let el = elements.get(id);
    if (!el) {
      el = document.createElement("article");
      el.getBoundingClientRect = () => {
        const index = state.order.indexOf(id);
        const above = state.order.slice(0, index).reduce((sum, other) => sum + state.heights[other]!, 0);
        const top = containerTop + above - state.scrollTop;
        return { top, bottom: top + state.heights[id]! } as DOMRect;
      };
      elements.set(id, el);
    }
    return el;
  };
  container.contains = (node) => [...elements.entries()].some(([id, el]) => el === node && state.order.includes(id));
  const screenTop = (id: string) => element(id)!.getBoundingClientRect().top;
  return { state, container, element, screenTop };
}

function clock() {
  let now = 0;
  const timers: { at: number; run: () => void }[] = [];
  const frames: (() => void)[] = [];
  const c: ScrollAnchorClock & { advance(ms: number): void; frame(): void } = {
    now: () => now,
    setTimeout: (run, ms) => {
      const timer = { at: now + ms, run };
      timers.push(timer);
      return timer;
    },
    clearTimeout: (handle) => {
      const i = timers.indexOf(handle as (typeof timers)[number]);
      if (i >= 0) timers.splice(i, 1);
    },
    requestAnimationFrame: (run) => frames.push(run),
    cancelAnimationFrame: () => undefined,
    advance(ms) {
      now += ms;
      for (const timer of timers.filter((t) => t.at <= now)) {
        timers.splice(timers.indexOf(timer), 1);
        timer.run();
      }
    },
    frame() {
      for (const run of frames.splice(0)) run();
    },
  };
  return c;
}

function setup() {
  const l = list({ c: 200, b: 200, a: 200, x: 200 }, ["c", "b", "a", "x"]);
  const c = clock();
  const anchor = new ScrollAnchor({ getItemElement: (id) => l.element(id), itemIds: () => l.state.order }, c);
  const following: boolean[] = [];
  anchor.subscribeFollowing((f) => following.push(f));
  anchor.attach(l.container);
  const scrollTo = (top: number) => {
    l.container.scrollTop = top;
    anchor.onScroll();
    c.frame();
  };
  const insertAtTop = (id: string, height: number) => {
    l.state.heights[id] = height;
    l.state.order.unshift(id);
    anchor.restore();
  };
  return { l, c, anchor, following, scrollTo, insertAtTop };
}

describe("ScrollAnchor", () => {
  it("keeps the card the reader looks at in place when a card is inserted at the top", () => {
    const s = setup();
    s.scrollTo(150);
    expect(s.following).toEqual([false]);
    expect(s.anchor.isFollowingRef.current).toBe(false);
    const before = s.l.screenTop("b");
    s.insertAtTop("n", 80);
    expect(s.l.screenTop("b")).toBe(before);
    expect(s.l.state.scrollTop).toBe(230);
    // An answer growing above the anchor is corrected the same way.
    s.l.state.heights.n = 120;
    s.anchor.restore();
    expect(s.l.screenTop("b")).toBe(before);
  });

  it("a growth above the anchor not yet reported when the anchor is taken again after a scroll is still corrected", () => {
    const s = setup();
    s.scrollTo(150);
    const before = s.l.screenTop("b");
    s.insertAtTop("n", 80);
    // The correction's own scroll event comes; before its frame the answer
    // above grows, and the resize is reported only after the frame.
    s.anchor.onScroll();
    s.l.state.heights.n = 156;
    s.c.frame();
    s.anchor.restore();
    expect(s.l.screenTop("b")).toBe(before);
  });

  it("follows the newest card while the reader is at the top", () => {
    const s = setup();
    s.scrollTo(10);
    s.insertAtTop("n", 80);
    expect(s.l.state.scrollTop).toBe(10);
    expect(s.anchor.isFollowingRef.current).toBe(true);
    s.scrollTo(100);
    s.scrollTo(0);
    expect(s.following).toEqual([false, true]);
  });

  it("does not correct while suspended and takes the anchor again 16 ms after the suspension ends", () => {
    const s = setup();
    s.scrollTo(150);
    s.anchor.suspend(1000);
    s.insertAtTop("n", 80);
    expect(s.l.state.scrollTop).toBe(150);
    s.c.advance(1000);
    s.insertAtTop("m", 50);
    expect(s.l.state.scrollTop).toBe(150);
    s.c.advance(16);
    const before = s.l.screenTop("c");
    s.insertAtTop("o", 40);
    expect(s.l.screenTop("c")).toBe(before);
  });

  it("keeps the distance to the end when the anchor card is gone", () => {
    const s = setup();
    s.scrollTo(150);
    const distance = s.l.container.scrollHeight - s.l.state.scrollTop;
    s.l.state.order = s.l.state.order.filter((id) => id !== "c");
    s.l.state.heights.n = 200;
    s.l.state.order.unshift("n");
    s.anchor.restore();
    expect(s.l.container.scrollHeight - s.l.state.scrollTop).toBe(distance);
  });

  it("ignores corrections under half a pixel and restores the container's own anchoring on detach", () => {
    const s = setup();
    s.anchor.detach();
    s.l.container.style.overflowAnchor = "auto";
    s.anchor.attach(s.l.container);
    expect(s.l.container.style.overflowAnchor).toBe("none");
    s.scrollTo(150);
    s.l.state.heights.c = 200.4;
    s.anchor.restore();
    expect(s.l.state.scrollTop).toBe(150);
    s.anchor.detach();
    expect(s.l.container.style.overflowAnchor).toBe("auto");
  });
});
