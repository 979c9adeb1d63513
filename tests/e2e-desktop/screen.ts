// What the screen itself shows, for the test of the window's translucency:
// another program's window of one colour behind the program, the colour of
// a screen point as the X server has it, and a compositing manager the test
// starts and stops (the test services run none).
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { root, waitFor } from "./webdriver.ts";

const probePath = join(process.env.BUILD_DIR ?? join(root, "build"), "tests", "brindlow_x_screen_probe");

export type Rgb = [number, number, number];

export const rgbOf = (hex: string): Rgb => [0, 2, 4].map((i) => Number.parseInt(hex.slice(i, i + 2), 16)) as Rgb;
export const hexOf = (rgb: Rgb) => rgb.map((c) => c.toString(16).padStart(2, "0")).join("");

/** The colour the screen shows at a point (desktop coordinates). */
export function screenPixel(x: number, y: number): Rgb {
  return rgbOf(execFileSync(probePath, ["pixel", String(x), String(y)], { encoding: "utf8", timeout: 10_000 }).trim());
}

/** Whether two colours differ by at most `tolerance` in every channel. */
export const near = (a: Rgb, b: Rgb, tolerance: number) => a.every((c, i) => Math.abs(c - b[i]!) <= tolerance);

/** Half of each, as a window at 50 % opacity over the other shows them. */
export const halfway = (a: Rgb, b: Rgb): Rgb => a.map((c, i) => (c + b[i]!) / 2) as Rgb;

/**
 * Another program's window of one colour (RRGGBB) at a place of the screen,
 * below every other window. `close` takes it away.
 */
export async function showBackdrop(hex: string, area: { x: number; y: number; width: number; height: number }): Promise<{ close(): Promise<void> }> {
  const child = spawn(probePath, ["backdrop", hex, String(area.x), String(area.y), String(area.width), String(area.height)], { stdio: ["pipe", "pipe", "inherit"] });
  let out = "";
  child.stdout!.on("data", (d) => (out += d));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  await waitFor("the backdrop window", async () => out.includes("shown"));
  return {
    close: async () => {
      child.stdin!.end();
      await exited;
    },
  };
}

/** Whether a compositing manager holds the screen's compositing selection. */
function compositingManagerRuns(): boolean {
  return execFileSync(probePath, ["compositing"], { encoding: "utf8", timeout: 10_000 }).trim() === "yes";
}

/** Starts xcompmgr (plain compositing, which honours the alpha of windows with an alpha visual) and waits until it holds the screen. */
export async function startCompositor(): Promise<{ stop(): Promise<void> }> {
  const child: ChildProcess = spawn("xcompmgr", [], { stdio: ["ignore", "ignore", "inherit"] });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  await waitFor("the compositing manager", async () => compositingManagerRuns());
  return {
    stop: async () => {
      child.kill("SIGTERM");
      await exited;
      await waitFor("the compositing manager to let go of the screen", async () => !compositingManagerRuns());
    },
  };
}
