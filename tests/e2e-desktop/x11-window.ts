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
