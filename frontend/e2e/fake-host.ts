import type { Page } from "@playwright/test";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

export interface FakeHostOptions {
  /** Combinations another program holds: registering them is refused as the host refuses them. */
  takenShortcuts?: string[];
}

/**
 * Gives the page a stand-in for the desktop host's bridge object before any
 * of its scripts run, the way the host injects the real one. It answers the
 * framework commands the foundation uses, the three session-token commands
 * (a credential store kept in the tab's session storage, so it survives the
 * reloads of a sign-in and a sign-out), the window commands of the settings
 * and the global shortcuts, and the hot-key service (`pressHotKey` delivers
 * a press), and records every call in `window.__hostCalls`.
 */

export async function installFakeHost(
  page: Page,
  platform: "linux" | "windows" | "macos" = "linux",
  /** Fixed answers that replace the built-in ones, by command. */
  overrides: Record<string, unknown> = {},
  options: FakeHostOptions = {},
): Promise<void> {
  await page.addInitScript(([hostPlatform, fixed, takenShortcuts]) => {
    const calls: { command: string; args: unknown }[] = [];
    // The hot-key service: one table of grabbed combinations for the page's
    // registrations (with their channel) and the main-window hot key.
    const modifierNames: Record<string, string> = { ctrl: "control", control: "control", alt: "alt", option: "alt", shift: "shift", meta: "super", super: "super", win: "super", cmd: "super", command: "super" };
    const normal = (text: string) => {
      const parts = String(text).split("+").map((p) => p.trim().toLowerCase()).filter(Boolean);
      const modifiers = [...new Set(parts.filter((p) => modifierNames[p]).map((p) => modifierNames[p]))].sort();
      return [...modifiers, ...parts.filter((p) => !modifierNames[p])].join("+");
    };
    const grabbed = new Map<string, { text: string; channel: number | null }>();
    const taken = new Set(takenShortcuts.map(normal));
    let mainWindowShortcut: string | null = null;
    const channels = new Map<number, (message: unknown) => void>();
    const credentialKey = "__fakeHostCredential";
    const answers: Record<string, (args: Record<string, unknown> | undefined) => unknown> = {
      "app.version": () => "1.2.9",
      "window.set_theme": () => null,
      "window.is_maximized": () => false,
      // A desktop with a compositing manager: what is behind the window shows through.
      "window.set_translucent": () => true,
      // The Linux host cannot keep a window out of screen capture.
      set_window_content_protected: () => ({ desired: false, effective: false, supported: false, reason: "unsupported_windows_version" }),
      read_auth_token: () => sessionStorage.getItem(credentialKey),
      store_auth_token: (args) => {
        const token = String(args?.token ?? "");
        if (token.length !== 46 || !token.startsWith("bw_")) throw "Invalid Brindlow session";
        sessionStorage.setItem(credentialKey, token);
        return null;
      },
      clear_auth_token: () => {
        sessionStorage.removeItem(credentialKey);
        return null;
      },
      get_window_is_always_on_top: () => false,
      set_window_always_on_top: () => null,
      set_window_skip_taskbar: () => null,
      set_tray_visible: () => null,
      move_window_by: () => null,
      set_window_ignore_cursor_events: () => null,
      "global_shortcut.register": (args) => {
        for (const text of (args?.shortcuts as string[]) ?? []) {
          const key = normal(text);
          if (taken.has(key)) throw `the hot key ${text} is already registered by another program`;
          if (grabbed.has(key)) throw `the hot key ${text} is already registered`;
          grabbed.set(key, { text, channel: Number(args?.channel) });
        }
        return null;
      },
      "global_shortcut.unregister": (args) => {
        for (const text of (args?.shortcuts as string[]) ?? []) grabbed.delete(normal(text));
        return null;
      },
      "global_shortcut.is_registered": (args) => grabbed.has(normal(String(args?.shortcut))),
      configure_main_window_shortcut: (args) => {
        const wanted = args?.shortcut === null || args?.shortcut === undefined ? null : normal(String(args.shortcut));
        if (wanted === mainWindowShortcut) return null;
        if (wanted === null) {
          grabbed.delete(mainWindowShortcut!);
          mainWindowShortcut = null;
          return null;
        }
        if (grabbed.has(wanted)) throw "Shortcut is already registered";
        if (taken.has(wanted)) throw `the hot key ${String(args?.shortcut)} is already registered by another program`;
        grabbed.set(wanted, { text: String(args?.shortcut), channel: null });
        if (mainWindowShortcut !== null) grabbed.delete(mainWindowShortcut);
        mainWindowShortcut = wanted;
        return null;
      },
      is_main_window_shortcut_ready: () => mainWindowShortcut !== null && grabbed.has(mainWindowShortcut),
    };
    Object.defineProperty(window, "__fakeHotKeys", {
      value: {
        /** Presses and releases a combination system-wide; false when nobody holds it (the main-window hot key acts in the host alone). */
        press(text: string) {
          const entry = grabbed.get(normal(text));
          const deliver = entry?.channel !== null && entry?.channel !== undefined ? channels.get(entry.channel) : undefined;
          if (!deliver) return false;
          deliver({ shortcut: entry!.text, id: 1, state: "Pressed" });
          deliver({ shortcut: entry!.text, id: 1, state: "Released" });
          return true;
        },
        grabbed: () => [...grabbed.values()].map((entry) => entry.text),
      },
    });
    for (const [command, value] of Object.entries(fixed)) answers[command] = () => value;
    let nextId = 1;
    Object.defineProperty(window, "__hostCalls", { value: calls });
    const host = Object.freeze({
      platform: hostPlatform,
      invoke(command: string, args?: Record<string, unknown>) {
        calls.push({ command, args });
        const answer = answers[command];
        if (!answer) return Promise.reject(`command ${command} not found`);
        try {
          return Promise.resolve(answer(args));
        } catch (error) {
          return Promise.reject(error);
        }
      },
      listen() {
        return nextId++;
      },
      unlisten() {},
      channel(onmessage: (message: unknown) => void) {
        const id = nextId++;
        channels.set(id, onmessage);
        return { id, close: () => channels.delete(id) };
      },
    });
    Object.defineProperty(window, "__BRINDLOW_HOST__", { value: host, writable: false, configurable: false });
  }, [platform, overrides, options.takenShortcuts ?? []] as const);
}

export function hostCalls(page: Page): Promise<RecordedCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls: RecordedCall[] }).__hostCalls.slice());
}

/** The token the fake credential store holds, or null. */
export function storedCredential(page: Page): Promise<string | null> {
  return page.evaluate(() => sessionStorage.getItem("__fakeHostCredential"));
}

/** Presses a combination as the host's hot-key service would deliver it; false when the page holds no registration of it. */
export function pressHotKey(page: Page, combination: string): Promise<boolean> {
  return page.evaluate((text) => (window as unknown as { __fakeHotKeys: { press(t: string): boolean } }).__fakeHotKeys.press(text), combination);
}

/** The combinations grabbed on the fake host (the main-window hot key's included). */
export function grabbedHotKeys(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as { __fakeHotKeys: { grabbed(): string[] } }).__fakeHotKeys.grabbed());
}
