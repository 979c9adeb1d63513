import { describe, expect, it, vi } from "vitest";
import { GlobalShortcutGuards, globalShortcutHandlers, type GlobalShortcutDependencies } from "./global-shortcut-actions";

/** The handlers over recording window commands and a clock the test moves. */
function setup() {
  let clock = 1_000;
  const calls: string[] = [];
  const window = { onTop: false, clickThrough: false, opacity: 100, iconsHidden: false };
  const deps: GlobalShortcutDependencies = {
    now: () => clock,
    getAlwaysOnTop: async () => window.onTop,
    setAlwaysOnTop: async (enabled) => {
      window.onTop = enabled;
      calls.push(`on top ${enabled}`);
    },
    announceAlwaysOnTop: (enabled) => calls.push(`announce ${enabled}`),
    clickThrough: () => window.clickThrough,
    toggleClickThrough: async (enabled) => {
      window.clickThrough = enabled;
      calls.push(`click-through ${enabled}`);
    },
    moveBy: async (dx, dy) => calls.push(`move ${dx} ${dy}`),
    opacity: () => window.opacity,
    setOpacity: (percent) => {
      window.opacity = percent;
      calls.push(`opacity ${percent}`);
    },
    iconsHidden: () => window.iconsHidden,
    hideIcons: async (hide) => {
      window.iconsHidden = hide;
      calls.push(`icons hidden ${hide}`);
    },
  };
  const guards = new GlobalShortcutGuards();
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    calls,
    guards,
    handlers: () => globalShortcutHandlers(deps, guards),
    advance: (ms: number) => (clock += ms),
    settle,
    deps,
  };
}

describe("the global shortcuts' actions", () => {
  it("toggles always on top from the window's own state and announces it", async () => {
    const t = setup();
    const handlers = t.handlers();
    handlers.alwaysOnTop!();
    await t.settle();
    handlers.alwaysOnTop!();
    await t.settle();
    expect(t.calls).toEqual(["on top true", "announce true", "on top false", "announce false"]);
  });

  it("moves the window by 30 pixels and logs a failure", async () => {
    const t = setup();
    const handlers = t.handlers();
    for (const action of ["moveUp", "moveDown", "moveLeft", "moveRight"] as const) handlers[action]!();
    await t.settle();
    expect(t.calls).toEqual(["move 0 -30", "move 0 30", "move -30 0", "move 30 0"]);

    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    t.deps.moveBy = async () => {
      throw new Error("no window");
    };
    t.handlers().moveLeft!();
    await t.settle();
    expect(error).toHaveBeenCalledWith("Failed to move window left:", expect.any(Error));
    error.mockRestore();
  });

  it("changes click-through once for two presses within 300 ms, and again after them", async () => {
    const t = setup();
    const handlers = t.handlers();
    handlers.clickThrough!();
    handlers.clickThrough!();
    await t.settle();
    t.advance(299);
    handlers.clickThrough!();
    await t.settle();
    expect(t.calls).toEqual(["click-through true"]);
    t.advance(1);
    handlers.clickThrough!();
    await t.settle();
    expect(t.calls).toEqual(["click-through true", "click-through false"]);
  });

  it("ignores hiding the icons within 300 ms of a click-through toggle (one shared time), across a new registration", async () => {
    const t = setup();
    t.handlers().clickThrough!();
    await t.settle();
    t.advance(200);
    // A new registration keeps the layout's guards.
    const again = t.handlers();
    again.hideTaskbar!();
    await t.settle();
    expect(t.calls).toEqual(["click-through true"]);
    t.advance(100);
    again.hideTaskbar!();
    again.clickThrough!();
    await t.settle();
    expect(t.calls).toEqual(["click-through true", "icons hidden true"]);
  });

  it("steps the opacity at most once per 120 ms, and a new registration starts its own guard", () => {
    const t = setup();
    const handlers = t.handlers();
    handlers.decreaseOpacity!();
    t.advance(119);
    handlers.decreaseOpacity!();
    expect(t.calls).toEqual(["opacity 90"]);
    t.advance(1);
    handlers.decreaseOpacity!();
    handlers.increaseOpacity!();
    expect(t.calls).toEqual(["opacity 90", "opacity 80"]);
    t.handlers().increaseOpacity!();
    expect(t.calls).toEqual(["opacity 90", "opacity 80", "opacity 90"]);
  });

  it("measures with the monotonic clock, so the wall clock going back an hour blocks nothing", async () => {
    const t = setup();
    delete t.deps.now;
    let monotonic = 5_000;
    let wall = Date.UTC(2025, 0, 1, 12);
    const performanceNow = vi.spyOn(performance, "now").mockImplementation(() => monotonic);
    const dateNow = vi.spyOn(Date, "now").mockImplementation(() => wall);
    try {
      const handlers = t.handlers();
      handlers.clickThrough!();
      await t.settle();
      monotonic += 400;
      wall -= 3_600_000;
      handlers.clickThrough!();
      await t.settle();
      monotonic += 10;
      wall += 7_200_000;
      handlers.clickThrough!();
      await t.settle();
      expect(t.calls).toEqual(["click-through true", "click-through false"]);
    } finally {
      performanceNow.mockRestore();
      dateNow.mockRestore();
    }
  });

  it("does nothing for toggleMainWindow, which the host's own hot key handles", () => {
    const t = setup();
    t.handlers().toggleMainWindow!();
    expect(t.calls).toEqual([]);
  });
});
