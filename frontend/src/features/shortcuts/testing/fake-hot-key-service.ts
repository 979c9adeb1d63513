/**
 * A hot-key service for unit tests that behaves like the desktop host's:
 * one table of grabbed combinations shared by the page's registrations and
 * the main-window hot key, combinations that "another program" holds
 * (refused), presses delivered to the registration's channel, and a log of
 * the calls.
 */
import { normalizeAccelerator } from "../accelerators";
import type { HotKeyRegistration, HotKeyService } from "../shortcut-registry";

type Listener = (event: { state?: unknown }) => void;

export class FakeHotKeyService implements HotKeyService {
  /** Combinations grabbed on the host: the page's (with their listener) and the main-window hot key's (null). */
  readonly grabbed = new Map<string, Listener | null>();
  /** Combinations another program holds. */
  readonly taken = new Set<string>();
  mainWindowShortcut: string | null = null;
  readonly calls: string[] = [];

  async register(shortcut: string, onEvent: Listener): Promise<HotKeyRegistration> {
    const key = normalizeAccelerator(shortcut);
    this.calls.push(`register ${key}`);
    if (this.taken.has(key)) throw `the hot key ${key} is already registered by another program`;
    if (this.grabbed.has(key)) throw `the hot key ${key} is already registered`;
    let open = true;
    this.grabbed.set(key, (event) => open && onEvent(event));
    return {
      close: () => {
        open = false;
      },
    };
  }

  async unregister(shortcut: string): Promise<null> {
    const key = normalizeAccelerator(shortcut);
    this.calls.push(`unregister ${key}`);
    this.grabbed.delete(key);
    return null;
  }

  async isRegistered(shortcut: string): Promise<boolean> {
    return this.grabbed.has(normalizeAccelerator(shortcut));
  }

  async configureMainWindowShortcut(shortcut: string | null): Promise<null> {
    const wanted = shortcut === null ? null : normalizeAccelerator(shortcut);
    this.calls.push(`configure ${wanted}`);
    if (wanted === this.mainWindowShortcut) return null;
    if (wanted === null) {
      this.grabbed.delete(this.mainWindowShortcut!);
      this.mainWindowShortcut = null;
      return null;
    }
    if (this.grabbed.has(wanted)) throw "Shortcut is already registered";
    if (this.taken.has(wanted)) throw `the hot key ${wanted} is already registered by another program`;
    this.grabbed.set(wanted, null);
    if (this.mainWindowShortcut !== null) this.grabbed.delete(this.mainWindowShortcut);
    this.mainWindowShortcut = wanted;
    return null;
  }

  async isMainWindowShortcutReady(): Promise<boolean> {
    return this.mainWindowShortcut !== null && this.grabbed.has(this.mainWindowShortcut);
  }

  /** A press and release of the combination, as the host reports them; false when nobody grabbed it. */
  press(shortcut: string): boolean {
    const listener = this.grabbed.get(normalizeAccelerator(shortcut));
    if (!listener) return false;
    listener({ state: "Pressed" });
    listener({ state: "Released" });
    return true;
  }
}
