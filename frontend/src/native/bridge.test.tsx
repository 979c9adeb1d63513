import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  checkForUpdate,
  createChannel,
  DesktopHostUnavailableError,
  downloadAndInstallUpdate,
  getAppVersion,
  invoke,
  isDesktopRuntime,
  isMacDesktop,
  isWindowsDesktop,
  listen,
  onWindowResized,
  openUrl,
  registerGlobalShortcuts,
  setWindowTheme,
  useNativeEvent,
  type HostPlatform,
} from ".";
import { installFakeHost } from "./testing/fake-host";

afterEach(() => vi.restoreAllMocks());

describe("in a browser", () => {
  it("is no desktop runtime and no Windows desktop, whatever the user agent says", () => {
    vi.spyOn(window.navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    vi.spyOn(window.navigator, "platform", "get").mockReturnValue("Win32");
    expect(isDesktopRuntime()).toBe(false);
    expect(isWindowsDesktop()).toBe(false);
  });

  it("rejects commands and subscriptions", async () => {
    await expect(invoke("app.version")).rejects.toBeInstanceOf(DesktopHostUnavailableError);
    await expect(listen("window-resized", () => {})).rejects.toBeInstanceOf(DesktopHostUnavailableError);
    expect(() => createChannel(() => {})).toThrow(DesktopHostUnavailableError);
  });

  it("treats a bridge lookup that throws as absent", () => {
    Object.defineProperty(window, "__BRINDLOW_HOST__", {
      configurable: true,
      get() {
        throw new Error("blocked");
      },
    });
    expect(isDesktopRuntime()).toBe(false);
  });
});

describe("platform of the desktop host", () => {
  const cases: [HostPlatform, boolean, boolean][] = [
    ["windows", true, false],
    ["linux", true, false],
    ["macos", false, true],
  ];
  for (const [platform, windows, mac] of cases) {
    it(`${platform}: Windows desktop ${windows}, macOS ${mac}`, () => {
      installFakeHost(platform);
      expect(isDesktopRuntime()).toBe(true);
      expect(isWindowsDesktop()).toBe(windows);
      expect(isMacDesktop()).toBe(mac);
    });
  }
});

describe("commands", () => {
  it("passes name and arguments and resolves with the result", async () => {
    const fake = installFakeHost();
    fake.handle("app.version", () => "1.2.9");
    fake.handle("window.set_theme", () => null);
    fake.handle("opener.open_url", () => null);
    expect(await getAppVersion()).toBe("1.2.9");
    await setWindowTheme("dark");
    await openUrl("https://example.com/help/");
    expect(fake.calls).toEqual([
      { command: "app.version", args: undefined },
      { command: "window.set_theme", args: { theme: "dark" } },
      { command: "opener.open_url", args: { url: "https://example.com/help/" } },
    ]);
  });

  it("rejects with the host's message string as it is", async () => {
    const fake = installFakeHost();
    fake.handle("get_audio_devices", () => {
      throw "Main window not found";
    });
    await expect(invoke("get_audio_devices")).rejects.toBe("Main window not found");
    await expect(invoke("no_such_command")).rejects.toBe("command no_such_command not found");
  });

  it("passes the updater's time-out only when given", async () => {
    const fake = installFakeHost();
    fake.handle("updater.check", () => null);
    await checkForUpdate();
    await checkForUpdate({ timeout: 15000 });
    expect(fake.calls.map((c) => c.args)).toEqual([undefined, { timeout: 15000 }]);
  });
});

describe("channels", () => {
  it("deliver global shortcut presses and close when the registration is refused", async () => {
    const fake = installFakeHost();
    fake.handle("global_shortcut.register", (args) => {
      if ((args!.shortcuts as string[]).includes("Ctrl+Alt+X")) throw "shortcut Ctrl+Alt+X is already registered";
      return null;
    });
    const pressed = vi.fn();
    const channel = await registerGlobalShortcuts(["Ctrl+Alt+W"], pressed);
    expect(fake.calls[0]).toEqual({ command: "global_shortcut.register", args: { shortcuts: ["Ctrl+Alt+W"], channel: channel.id } });
    fake.sendOnChannel(channel.id, { shortcut: "Ctrl+Alt+W", id: 7, state: "Pressed" });
    expect(pressed).toHaveBeenCalledWith({ shortcut: "Ctrl+Alt+W", id: 7, state: "Pressed" });

    await expect(registerGlobalShortcuts(["Ctrl+Alt+X"], () => {})).rejects.toBe("shortcut Ctrl+Alt+X is already registered");
    expect(fake.openChannels()).toEqual([channel.id]);
    channel.close();
    channel.close();
    expect(fake.openChannels()).toEqual([]);
  });

  it("report update download progress and close afterwards, also on failure", async () => {
    const fake = installFakeHost();
    let fail = false;
    fake.handle("updater.download_and_install", (args) => {
      const id = args!.channel as number;
      fake.sendOnChannel(id, { event: "Started", data: { contentLength: 10 } });
      fake.sendOnChannel(id, { event: "Progress", data: { chunkLength: 10 } });
      if (fail) throw "Download failed: timed out";
      fake.sendOnChannel(id, { event: "Finished" });
      return null;
    });
    const events: unknown[] = [];
    await downloadAndInstallUpdate((e) => events.push(e), { timeout: 120000 });
    expect(events).toEqual([{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }, { event: "Finished" }]);
    expect(fake.calls[0]!.args).toMatchObject({ timeout: 120000 });
    fail = true;
    await expect(downloadAndInstallUpdate(() => {})).rejects.toBe("Download failed: timed out");
    expect(fake.openChannels()).toEqual([]);
  });
});

describe("events", () => {
  it("deliver the payload and stop after unlisten", async () => {
    const fake = installFakeHost();
    const sizes = vi.fn();
    const unlisten = await onWindowResized(sizes);
    fake.emit("window-resized", { width: 800, height: 600 });
    expect(sizes).toHaveBeenCalledWith({ width: 800, height: 600 });
    unlisten();
    unlisten();
    fake.emit("window-resized", { width: 1, height: 1 });
    expect(sizes).toHaveBeenCalledTimes(1);
    expect(fake.listenerCount("window-resized")).toBe(0);
  });

  it("are released when the listening component unmounts, also before the subscription settled", async () => {
    const fake = installFakeHost();
    const seen: unknown[] = [];
    function Listener() {
      useNativeEvent<{ phase: string }>("triple-click-status-changed", (e) => seen.push(e.payload));
      return null;
    }
    const early = render(<Listener />);
    early.unmount();
    await Promise.resolve();
    await Promise.resolve();
    expect(fake.listenerCount("triple-click-status-changed")).toBe(0);

    const mounted = render(<Listener />);
    await vi.waitFor(() => expect(fake.listenerCount("triple-click-status-changed")).toBe(1));
    fake.emit("triple-click-status-changed", { phase: "waiting" });
    expect(seen).toEqual([{ phase: "waiting" }]);
    mounted.unmount();
    expect(fake.listenerCount("triple-click-status-changed")).toBe(0);
  });

  it("are not listened to in a browser", () => {
    function Listener() {
      useNativeEvent("screenshot-captured", () => {});
      return null;
    }
    const warn = vi.spyOn(console, "warn");
    render(<Listener />).unmount();
    expect(warn).not.toHaveBeenCalled();
  });
});
