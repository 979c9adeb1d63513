// A small W3C WebDriver client for the real desktop host: starts
// WebKitWebDriver, opens a session whose browser is our program, and runs
// scripts in its page.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { scaled } from "../support/timeout-scale.ts";
import { waitFor as waitUntil } from "../support/wait.ts";

export const root = new URL("../../", import.meta.url).pathname;
export const program =
  process.env.BRINDLOW_EXECUTABLE ?? join(process.env.BUILD_DIR ?? join(root, "build"), "brindlow");

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const port = (s.address() as { port: number }).port;
      s.close(() => resolve(port));
    });
    s.on("error", reject);
  });
}

/** Polls `probe` until it gives a truthy value (the shared, scaled wait of the TypeScript tests). */
export async function waitFor<T>(what: string, probe: () => Promise<T | undefined | null | false>, timeoutMs = 20000): Promise<T> {
  return (await waitUntil(what, probe, { timeoutMs })) as T;
}

/** Scrolls the element to the middle and resolves once its box has held still for three readings 20 ms apart (at most 3 s). */
const settleScript = `
  const element = arguments[0];
  const done = arguments[arguments.length - 1];
  element.scrollIntoView({ block: "center", inline: "nearest" });
  const started = performance.now();
  let last = "";
  let same = 0;
  const read = () => {
    const box = element.getBoundingClientRect();
    const now = [box.x, box.y, box.width, box.height].join(" ");
    same = now === last ? same + 1 : 0;
    last = now;
    if (same >= 2 || !element.isConnected || performance.now() - started > 3000) done(null);
    else setTimeout(read, 20);
  };
  read();
`;

export interface DesktopSession {
  /** Finds one element by XPath (fails when there is none). */
  find(xpath: string): Promise<string>;
  click(element: string): Promise<void>;
  type(element: string, text: string): Promise<void>;
  /** A PNG of the page, for looking at a failure. */
  screenshot(): Promise<Buffer>;
  /** Runs an async script in the page: `done` is the last argument. */
  executeAsync<T>(body: string, ...args: unknown[]): Promise<T>;
  execute<T>(body: string, ...args: unknown[]): Promise<T>;
  /** The program's private folders (runtime, data), kept across restarts. */
  home: string;
  /** What the driver and the program it started printed so far. */
  output(): string;
  close(): Promise<void>;
}

export interface SessionOptions {
  /** Reuse the private folders of an earlier session (a restart). */
  home?: string;
  env?: Record<string, string>;
  /** The program to start (default: the build's). */
  binary?: string;
}

export async function startDesktop(options: SessionOptions = {}): Promise<DesktopSession> {
  const home = options.home ?? mkdtempSync(join(tmpdir(), "brindlow-desktop-"));
  for (const d of ["runtime", "data", "cache", "config"]) mkdirSync(join(home, d), { recursive: true, mode: 0o700 });
  const port = await freePort();
  const driver: ChildProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: {
      ...process.env,
      XDG_RUNTIME_DIR: join(home, "runtime"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_CONFIG_HOME: join(home, "config"),
      BRINDLOW_AUTOMATION: "1",
      ...options.env,
    },
    stdio: ["ignore", "pipe", "pipe"],
    // Its own process group, so closing ends the driver and the program it
    // started together (the program keeps running in the tray otherwise).
    detached: true,
  });
  let driverLog = "";
  driver.stdout?.on("data", (d) => (driverLog += d));
  driver.stderr?.on("data", (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;
  // Every command is bounded, so a driver or page that stops answering fails
  // the test with the command's name instead of holding it until the run's
  // own time-out.
  const commandBound = scaled(120_000);
  const request = async (method: string, path: string, body?: unknown, bound = commandBound) => {
    let res: Response;
    try {
      res = await fetch(base + path, {
        method,
        headers: { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(bound),
      });
    } catch (error) {
      if (error instanceof DOMException && error.name === "TimeoutError") throw new Error(`${method} ${path}: no answer within ${bound} ms`);
      throw error;
    }
    const json = (await res.json()) as { value: unknown };
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  await waitFor("the WebDriver server", async () => (await fetch(`${base}/status`)).ok, 15000);
  let sessionId: string;
  try {
    const created = (await request("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: options.binary ?? program, args: [] },
          // A page that does not finish loading fails the next command within
          // a minute (the driver's default is five) and names the page load.
          timeouts: { pageLoad: scaled(60_000), script: scaled(30_000) },
        },
      },
    })) as { sessionId: string };
    sessionId = created.sessionId;
  } catch (e) {
    process.kill(-(driver.pid as number), "SIGKILL");
    throw new Error(`${String(e)}\n${driverLog}`);
  }
  const elementKey = "element-6066-11e4-a52e-4f735466cecf";
  const session: DesktopSession = {
    home,
    output: () => driverLog,
    async find(xpath: string) {
      const found = (await request("POST", `/session/${sessionId}/element`, { using: "xpath", value: xpath })) as Record<string, string>;
      return found[elementKey]!;
    },
    async screenshot() {
      // Kept short: the driver's screenshot can wait minutes on a page it
      // does not see drawn, and it only serves a failure's record.
      return Buffer.from((await request("GET", `/session/${sessionId}/screenshot`, undefined, scaled(20_000))) as string, "base64");
    },
    async click(element: string) {
      // Centred first: the driver scrolls an element only just into view,
      // where the window's sticky top bar may cover it. Then the element
      // must keep its place for a few readings: a dialog that is still
      // zooming in would move its buttons from under the pointer between
      // the driver's reading of the centre and its press.
      await request("POST", `/session/${sessionId}/execute/async`, {
        script: settleScript,
        args: [{ [elementKey]: element }],
      });
      await request("POST", `/session/${sessionId}/element/${element}/click`, {});
    },
    async type(element: string, text: string) {
      await request("POST", `/session/${sessionId}/element/${element}/value`, { text });
    },
    async execute<T>(body: string, ...args: unknown[]) {
      return (await request("POST", `/session/${sessionId}/execute/sync`, { script: body, args })) as T;
    },
    async executeAsync<T>(body: string, ...args: unknown[]) {
      return (await request("POST", `/session/${sessionId}/execute/async`, { script: body, args })) as T;
    },
    async close() {
      try {
        await request("DELETE", `/session/${sessionId}`);
      } catch {
        // the program may already have ended
      }
      const group = -(driver.pid as number);
      try {
        process.kill(group, "SIGTERM");
      } catch {
        // already gone
      }
      await waitFor("the program to end", async () => {
        try {
          process.kill(group, 0);
          return false;
        } catch {
          return true;
        }
      }).catch(() => process.kill(group, "SIGKILL"));
      if (!options.home) rmSync(home, { recursive: true, force: true });
    },
  };
  // The page must have loaded its main script before tests talk to it.
  await waitFor("the page", () => session.execute<boolean>("return document.readyState === 'complete'"));
  return session;
}
