// What the desktop tests read from the X server and the window manager
// (openbox) of their display, and the input and the other X clients they
// bring in: the program's window and its states, the active window, the
// tray icon, a small window that takes the focus, and a client that holds a
// key combination.
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { root, waitFor } from "./webdriver.ts";
import { netWmState, x } from "./x11-window.ts";

export { geometry, isIconic, netWmState, programWindow, x } from "./x11-window.ts";

/** X window ids as numbers (xprop writes them in hexadecimal, xdotool in decimal). */
const idOf = (text: string) => Number.parseInt(text, text.startsWith("0x") ? 16 : 10);

function clientList(): number[] {
  const list = x("xprop", "-root", "_NET_CLIENT_LIST").split("#")[1];
  return list ? list.split(",").map((id) => idOf(id.trim())) : [];
}

export const hasState = (id: string, state: string) => new RegExp(`\\b${state}\\b`).test(netWmState(id));

/** The window the window manager reports as active, or undefined. */
export function activeWindow(): number | undefined {
  const match = /window id # (0x[0-9a-f]+)/i.exec(x("xprop", "-root", "_NET_ACTIVE_WINDOW"));
  return match ? idOf(match[1]!) : undefined;
}

export const sameWindow = (a: string | number | undefined, b: string | number | undefined) =>
  a !== undefined && b !== undefined && (typeof a === "number" ? a : idOf(a)) === (typeof b === "number" ? b : idOf(b));

export function windowPid(id: string): number {
  return Number(/= (\d+)$/.exec(x("xprop", "-id", id, "_NET_WM_PID"))![1]);
}

/** Whether the process has an icon embedded in the tray host: a viewable window of its own below another client's window. */
export function trayIconShown(pid: number): boolean {
  let ids: string[];
  try {
    ids = x("xdotool", "search", "--pid", String(pid)).split("\n").filter(Boolean);
  } catch {
    return false; // xdotool exits 1 when it finds nothing
  }
  const managed = new Set(clientList());
  const rootId = idOf(/Window id: (0x[0-9a-f]+)/i.exec(x("xwininfo", "-root"))![1]!);
  return ids.some((id) => {
    if (managed.has(idOf(id))) return false;
    const info = x("xwininfo", "-children", "-id", id);
    const parent = /Parent window id: (0x[0-9a-f]+)/i.exec(info);
    if (!parent || idOf(parent[1]!) === rootId) return false;
    const attributes = x("xwininfo", "-id", id);
    const width = Number(/Width: (\d+)/.exec(attributes)?.[1] ?? 0);
    return /Map State: IsViewable/.test(attributes) && width > 1;
  });
}

/**
 * Another program's window with the focus: a small xmessage window, made
 * the active window. `close` ends it.
 */
export async function startFocusHolder(): Promise<{ id: number; activate(): Promise<void>; close(): void }> {
  const child: ChildProcess = spawn("xmessage", ["-title", "focus-holder", "-geometry", "+40+40", "Another program has the focus"], { stdio: "ignore" });
  const id = await waitFor("the other program's window", async () => {
    try {
      const found = x("xdotool", "search", "--name", "^focus-holder$").split("\n").filter(Boolean);
      return found.map(idOf).find((w) => clientList().includes(w));
    } catch {
      return undefined;
    }
  });
  const activate = async () => {
    await waitFor("the other program to have the focus", async () => {
      if (activeWindow() === id) return true;
      x("xdotool", "windowactivate", String(id));
      return false;
    });
  };
  await activate();
  return { id, activate, close: () => child.kill() };
}

const grabberPath = join(process.env.BUILD_DIR ?? join(root, "build"), "tests", "brindlow_x_key_grabber");

/** Another X client holding a combination (modifiers as "control+alt", the key as an X key name). */
export async function holdCombination(modifiers: string, key: string): Promise<{ release(): Promise<void> }> {
  const child = spawn(grabberPath, [modifiers, key], { stdio: ["pipe", "pipe", "inherit"] });
  let out = "";
  child.stdout!.on("data", (d) => (out += d));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  await waitFor(`the grab of ${modifiers}+${key}`, async () => {
    if (out.includes("refused")) throw new Error(`${modifiers}+${key} is already held`);
    return out.includes("grabbed");
  });
  return {
    release: async () => {
      child.stdin!.end();
      await exited;
    },
  };
}

/** A key combination typed system-wide, as xdotool names it ("ctrl+alt+1"). */
export const pressKeys = (keys: string) => x("xdotool", "key", keys);
