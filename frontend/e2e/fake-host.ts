import type { Page } from "@playwright/test";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

/**
 * Gives the page a stand-in for the desktop host's bridge object before any
 * of its scripts run, the way the host injects the real one. It answers the
 * framework commands the foundation uses and records every call in
 * `window.__hostCalls`.
 */
export async function installFakeHost(page: Page, platform: "linux" | "windows" | "macos" = "linux"): Promise<void> {
  await page.addInitScript((hostPlatform) => {
    const calls: { command: string; args: unknown }[] = [];
    const answers: Record<string, unknown> = {
      "app.version": "1.2.9",
      "window.set_theme": null,
      "window.is_maximized": false,
    };
    let nextId = 1;
    Object.defineProperty(window, "__hostCalls", { value: calls });
    const host = Object.freeze({
      platform: hostPlatform,
      invoke(command: string, args?: unknown) {
        calls.push({ command, args });
        return command in answers ? Promise.resolve(answers[command]) : Promise.reject(`command ${command} not found`);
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
  }, platform);
}

export function hostCalls(page: Page): Promise<RecordedCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls: RecordedCall[] }).__hostCalls.slice());
}
