import type { Page } from "@playwright/test";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

/**
 * Gives the page a stand-in for the desktop host's bridge object before any
 * of its scripts run, the way the host injects the real one. It answers the
 * framework commands the foundation uses and the three session-token
 * commands (a credential store kept in the tab's session storage, so it
 * survives the reloads of a sign-in and a sign-out), and records every call
 * in `window.__hostCalls`.
 */
export async function installFakeHost(
  page: Page,
  platform: "linux" | "windows" | "macos" = "linux",
  /** Fixed answers that replace the built-in ones, by command. */
  overrides: Record<string, unknown> = {},
): Promise<void> {
  await page.addInitScript(([hostPlatform, fixed]) => {
    const calls: { command: string; args: unknown }[] = [];
    const credentialKey = "__fakeHostCredential";
    const answers: Record<string, (args: Record<string, unknown> | undefined) => unknown> = {
      "app.version": () => "1.2.9",
      "window.set_theme": () => null,
      "window.is_maximized": () => false,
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
      is_main_window_shortcut_ready: () => true,
    };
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
      channel() {
        return { id: nextId++, close() {} };
      },
    });
    Object.defineProperty(window, "__BRINDLOW_HOST__", { value: host, writable: false, configurable: false });
  }, [platform, overrides] as const);
}

export function hostCalls(page: Page): Promise<RecordedCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls: RecordedCall[] }).__hostCalls.slice());
}

/** The token the fake credential store holds, or null. */
export function storedCredential(page: Page): Promise<string | null> {
  return page.evaluate(() => sessionStorage.getItem("__fakeHostCredential"));
}
