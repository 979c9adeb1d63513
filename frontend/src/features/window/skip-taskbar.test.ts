// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { applyStoredSkipTaskbar, readSkipTaskbarEnabled } from "./skip-taskbar";

describe("the stored wish to hide the icons after a restart", () => {
  let fake: FakeHost;
  let announced: unknown[];
  const onChange = (event: Event) => announced.push((event as CustomEvent).detail);

  beforeEach(() => {
    fake = installFakeHost("linux");
    fake.handle("set_window_skip_taskbar", () => null);
    fake.handle("set_tray_visible", () => null);
    announced = [];
    window.addEventListener("skip-taskbar-changed", onChange);
  });
  afterEach(() => {
    window.removeEventListener("skip-taskbar-changed", onChange);
    fake.uninstall();
    localStorage.clear();
  });

  const windowCalls = () => fake.calls.filter((c) => c.command !== "is_main_window_shortcut_ready");

  it("hides the icons again once the hot key that brings the window back is ready", async () => {
    localStorage.setItem("skipTaskbarEnabled", "true");
    fake.handle("is_main_window_shortcut_ready", () => true);
    await applyStoredSkipTaskbar();
    expect(windowCalls()).toEqual([
      { command: "set_window_skip_taskbar", args: { enabled: true } },
      { command: "set_tray_visible", args: { visible: false } },
    ]);
    expect(announced).toEqual([{ enabled: true }]);
    expect(readSkipTaskbarEnabled()).toBe(true);
  });

  it.each([
    ["the hot key is not ready", () => false],
    ["the readiness cannot be asked", () => {
      throw "command failed";
    }],
  ])("keeps the icons and stores that when %s", async (_, ready) => {
    localStorage.setItem("skipTaskbarEnabled", "true");
    fake.handle("is_main_window_shortcut_ready", ready);
    await applyStoredSkipTaskbar();
    expect(windowCalls().some((c) => c.args?.enabled === true || c.args?.visible === false)).toBe(false);
    expect(announced).toEqual([{ enabled: false }]);
    expect(readSkipTaskbarEnabled()).toBe(false);
  });

  it("does nothing when the icons were not to be hidden", async () => {
    await applyStoredSkipTaskbar();
    expect(fake.calls).toEqual([]);
    expect(announced).toEqual([]);
  });
});
