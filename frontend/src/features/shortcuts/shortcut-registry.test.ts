// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { getDefaultShortcutConfig, type ShortcutAction, type ShortcutConfig } from "./shortcut-config";
import { ShortcutRegistry, type ShortcutHandlers, type ShortcutScope, type ShortcutStatuses } from "./shortcut-registry";
import { FakeHotKeyService } from "./testing/fake-hot-key-service";

const globalActions: ShortcutAction[] = ["alwaysOnTop", "clickThrough", "moveUp", "moveDown", "moveLeft", "moveRight", "increaseOpacity", "decreaseOpacity", "toggleMainWindow", "hideTaskbar"];
const interviewActions: ShortcutAction[] = ["screenshot", "autoScreenshot", "multiImage", "pauseResume", "deepThinkToggle", "ttsToggle", "scrollUp", "scrollDown"];

function handlersFor(actions: ShortcutAction[], pressed: string[]): ShortcutHandlers {
  return Object.fromEntries(actions.map((action) => [action, () => pressed.push(action)]));
}

const states = (statuses: ShortcutStatuses) => Object.fromEntries(Object.entries(statuses).map(([action, status]) => [action, status!.state]));

describe("ShortcutRegistry", () => {
  let service: FakeHotKeyService;
  let registry: ShortcutRegistry;
  let reported: Map<ShortcutScope, ShortcutStatuses>;
  let pressed: string[];
  let config: ShortcutConfig;

  beforeEach(() => {
    service = new FakeHotKeyService();
    reported = new Map();
    registry = new ShortcutRegistry(service, (scope, statuses) => reported.set(scope, statuses));
    pressed = [];
    config = getDefaultShortcutConfig("linux");
  });

  const registerGlobal = (overrides: Partial<ShortcutConfig> = {}) =>
    registry.registerShortcutScope({ scope: "global", config: { ...config, ...overrides }, handlers: handlersFor(globalActions, pressed), isDesktop: true, platform: "linux" });
  const registerInterview = (overrides: Partial<ShortcutConfig> = {}, active = true) =>
    registry.registerShortcutScope({ scope: "interview", config: { ...config, ...overrides }, handlers: handlersFor(interviewActions, pressed), active, isDesktop: true, platform: "linux" });
  /** Every task queued so far, the give-backs they queued included, has run. */
  const settled = async () => {
    for (let i = 0; i < 4; i++) await Promise.all([registry.runInScopeQueue("global", () => null), registry.runInScopeQueue("interview", () => null)]);
  };

  it("registers the global actions on the Linux desktop host, hands toggleMainWindow to the main-window hot key and calls handlers on presses only", async () => {
    const statuses = await registerGlobal();
    expect(Object.values(states(statuses))).toEqual(Array(10).fill("registered"));
    expect(statuses.moveUp).toEqual({ action: "moveUp", shortcut: "Control+3", scope: "global", state: "registered", error: "" });
    expect(service.mainWindowShortcut).toBe("Control+Alt+W");
    expect(service.grabbed.get("Control+Alt+W")).toBeNull();
    expect(reported.get("global")).toEqual(statuses);

    expect(service.press("Control+3")).toBe(true);
    expect(service.press("Control+Alt+H")).toBe(true);
    expect(pressed).toEqual(["moveUp", "hideTaskbar"]);
  });

  it("registers nothing in a browser, where every desktop-only action is unsupported", async () => {
    const statuses = await registry.registerShortcutScope({ scope: "interview", config, handlers: handlersFor(interviewActions, pressed), active: true, isDesktop: false, platform: "linux" });
    expect(states(statuses)).toMatchObject({ screenshot: "unsupported", scrollDown: "unsupported", ttsToggle: "unsupported" });
    expect(service.grabbed.size).toBe(2);
    expect([...service.grabbed.keys()].sort()).toEqual(["Alt+7", "Control+0"]);
  });

  it("reports an inactive scope and an action without a handler as inactive, and registers neither", async () => {
    const inactive = await registerInterview({}, false);
    expect(new Set(Object.values(states(inactive)))).toEqual(new Set(["inactive"]));
    const written = await registry.registerShortcutScope({ scope: "interview", config, handlers: { screenshot: () => pressed.push("screenshot") }, isDesktop: true, platform: "linux" });
    expect(written.screenshot!.state).toBe("registered");
    expect(written.autoScreenshot!.state).toBe("inactive");
    expect([...service.grabbed.keys()]).toEqual(["Control+Q"]);
  });

  it("marks a combination another program holds as occupied with the host's message", async () => {
    service.taken.add("Control+Alt+2");
    const statuses = await registerGlobal();
    expect(statuses.clickThrough).toMatchObject({ state: "occupied", error: "the hot key Control+Alt+2 is already registered by another program" });
    expect(statuses.alwaysOnTop!.state).toBe("registered");
  });

  it("marks invalid combinations and leaves toggleMainWindow out while another action shares its combination", async () => {
    await registerGlobal();
    const statuses = await registerGlobal({ moveUp: "Control+Alt+W", moveDown: "W" });
    expect(states(statuses)).toMatchObject({ moveUp: "registered", moveDown: "invalid", toggleMainWindow: "duplicate" });
    expect(service.mainWindowShortcut).toBeNull();
    expect(service.press("Control+Alt+W")).toBe(true);
    expect(pressed).toEqual(["moveUp"]);
    expect(await service.isRegistered("Control+4")).toBe(false);
  });

  it("moves actions to their new combinations: the old ones are let go first (the main-window hot key cleared), then the new ones set", async () => {
    await registerGlobal();
    service.calls.length = 0;
    const statuses = await registerGlobal({ moveUp: "Control+Alt+ArrowUp", toggleMainWindow: "Control+Alt+M" });
    expect(statuses.moveUp!.state).toBe("registered");
    expect(statuses.toggleMainWindow!.state).toBe("registered");
    expect(service.calls).toEqual(["unregister Control+3", "configure null", "register Control+Alt+ArrowUp", "configure Control+Alt+M"]);
    expect(service.press("Control+3")).toBe(false);
  });

  it("registers a combination again when the host has lost it (confirmed with is-registered)", async () => {
    await registerGlobal();
    service.grabbed.delete("Control+5");
    service.grabbed.delete("Control+Alt+W");
    const statuses = await registerGlobal();
    expect(statuses.moveLeft!.state).toBe("registered");
    expect(statuses.toggleMainWindow!.state).toBe("registered");
    expect(await service.isMainWindowShortcutReady()).toBe(true);
    expect(service.press("Control+5")).toBe(true);
    expect(pressed).toEqual(["moveLeft"]);
  });

  it("lets go of what an earlier page of the program left registered before its first registration", async () => {
    service.grabbed.set("Control+Q", () => pressed.push("dead"));
    service.grabbed.set("Control+Alt+W", null);
    service.mainWindowShortcut = "Control+Alt+W";
    await registerGlobal();
    expect(service.grabbed.has("Control+Q")).toBe(false);
    // The main-window hot key is the host's own: kept, and taken as this page's.
    expect(service.calls).not.toContain("unregister Control+Alt+W");
    expect(reported.get("global")!.toggleMainWindow!.state).toBe("registered");
  });

  describe("one owner map across the two scopes", () => {
    it("a scope taking over another's combination leaves that action occupied, and gives it back when it lets go", async () => {
      await registerGlobal({ screenshot: "Control+3" });
      const interview = await registerInterview({ screenshot: "Control+3" });
      expect(interview.screenshot!.state).toBe("registered");
      expect(reported.get("global")!.moveUp).toMatchObject({ state: "occupied", error: "Control+3 is used by screenshot (interview)" });
      service.press("Control+3");
      expect(pressed).toEqual(["screenshot"]);

      const inactive = await registry.unregisterShortcutScope("interview");
      expect(inactive.screenshot).toEqual({ action: "screenshot", shortcut: "Control+3", scope: "interview", state: "inactive", error: "" });
      await settled();
      expect(reported.get("global")!.moveUp!.state).toBe("registered");
      service.press("Control+3");
      expect(pressed).toEqual(["screenshot", "moveUp"]);
    });

    it("unregistering one scope never takes a combination away from the other", async () => {
      // Both scopes were registered with a shared combination; the later holder is the global scope.
      await registerInterview({ multiImage: "Control+7" });
      await registerGlobal({ multiImage: "Control+7" });
      expect(reported.get("interview")!.multiImage!.state).toBe("occupied");
      await registry.unregisterShortcutScope("interview");
      expect(service.press("Control+7")).toBe(true);
      expect(pressed).toEqual(["increaseOpacity"]);
      expect(reported.get("global")!.increaseOpacity!.state).toBe("registered");
    });

    it("never takes the main-window hot key's combination", async () => {
      await registerGlobal();
      // A stale config of the interview scope that still names the recovery combination.
      const interview = await registerInterview({ scrollUp: "Control+Alt+W", toggleMainWindow: "Control+Alt+M" });
      expect(interview.scrollUp).toMatchObject({ state: "occupied", error: "" });
      expect(await service.isMainWindowShortcutReady()).toBe(true);
    });

    it("both scopes registering one combination at the same time end with one holder and the other occupied", async () => {
      const [global, interview] = await Promise.all([registerGlobal({ ttsToggle: "Control+6" }), registerInterview({ ttsToggle: "Control+6" })]);
      await settled();
      const winner = [global.moveRight!.state, interview.ttsToggle!.state];
      expect(winner.sort()).toEqual(["occupied", "registered"]);
      const latest = [reported.get("global")!.moveRight!.state, reported.get("interview")!.ttsToggle!.state];
      expect(latest.filter((state) => state === "registered")).toHaveLength(1);
      expect(service.press("Control+6")).toBe(true);
      expect(pressed).toHaveLength(1);
    });
  });

  it("runs one scope's tasks one after another, a failed task not stopping the next", async () => {
    const order: string[] = [];
    const first = registry.runInScopeQueue("global", async () => {
      await Promise.resolve();
      order.push("first");
      throw new Error("failed");
    });
    const second = registry.runInScopeQueue("global", () => order.push("second"));
    const other = registry.runInScopeQueue("interview", () => order.push("other scope"));
    await expect(first).rejects.toThrow("failed");
    await second;
    await other;
    expect(order).toEqual(["other scope", "first", "second"]);
  });

  it("a handler that throws is logged and the next press still works", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    await registry.registerShortcutScope({ scope: "global", config, handlers: { alwaysOnTop: () => { throw new Error("boom"); } }, isDesktop: true, platform: "linux" });
    expect(() => service.press("Control+Alt+1")).not.toThrow();
    expect(error).toHaveBeenCalledWith("Shortcut alwaysOnTop failed:", expect.any(Error));
    error.mockRestore();
  });
});
