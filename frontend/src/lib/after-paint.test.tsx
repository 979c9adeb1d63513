import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useShownAfterPaint } from "./after-paint";

afterEach(() => vi.useRealTimers());

describe("useShownAfterPaint", () => {
  it("turns true only after a frame and the task after it, false at once, and waits again for the next showing", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const hook = renderHook(({ shown }) => useShownAfterPaint(shown), { initialProps: { shown: false } });
    expect(hook.result.current).toBe(false);

    hook.rerender({ shown: true });
    expect(hook.result.current).toBe(false);
    // The frame's callback alone does not show it: the frame is painted without it.
    act(() => vi.advanceTimersToNextFrame());
    expect(hook.result.current).toBe(false);
    act(() => vi.runOnlyPendingTimers());
    expect(hook.result.current).toBe(true);

    hook.rerender({ shown: false });
    expect(hook.result.current).toBe(false);
    hook.rerender({ shown: true });
    expect(hook.result.current).toBe(false);
    act(() => vi.advanceTimersToNextFrame());
    act(() => vi.runOnlyPendingTimers());
    expect(hook.result.current).toBe(true);
  });

  it("shows nothing late when it was hidden again before its frame, or unmounted", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const hook = renderHook(({ shown }) => useShownAfterPaint(shown), { initialProps: { shown: true } });
    hook.rerender({ shown: false });
    act(() => vi.advanceTimersToNextFrame());
    act(() => vi.runOnlyPendingTimers());
    expect(hook.result.current).toBe(false);

    hook.rerender({ shown: true });
    act(() => vi.advanceTimersToNextFrame());
    hook.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
