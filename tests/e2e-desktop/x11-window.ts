// The program's X window as the X server and the window manager see it:
// the X tools the desktop tests call, and the program's top-level window.
import { execFileSync } from "node:child_process";

/** Runs an X tool (xprop, xdotool, wmctrl) and gives its output, trimmed. */
export function x(command: string, ...args: string[]): string {
  return execFileSync(command, args, { encoding: "utf8", timeout: 10_000 }).trim();
}

/** The program's top-level window among the window manager's clients (the only one titled "Brindlow" on this display). */
export function programWindow(): string | undefined {
  const list = x("xprop", "-root", "_NET_CLIENT_LIST").split("#")[1];
  if (!list) return undefined;
  const ids = list.split(",").map((id) => id.trim()).filter((id) => /_NET_WM_NAME\(UTF8_STRING\) = "Brindlow"$/.test(x("xprop", "-id", id, "_NET_WM_NAME")));
  return ids.length === 1 ? ids[0] : undefined;
}

export const netWmState = (id: string) => x("xprop", "-id", id, "_NET_WM_STATE");
export const isIconic = (id: string) => /window state: Iconic/.test(x("xprop", "-id", id, "WM_STATE"));

export function geometry(id: string): { x: number; y: number; width: number; height: number } {
  const out = x("xdotool", "getwindowgeometry", "--shell", id);
  const value = (key: string) => Number(new RegExp(`^${key}=(-?\\d+)$`, "m").exec(out)![1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}
