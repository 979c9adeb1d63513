// Starts the stand-in service as its own process (its command line,
// standin/src/main.ts), as the end-to-end tests and `make run` use it, and
// stops it by its PID; `standinControl` is the one client of its control API.
// Shared by the browser end-to-end tests, the desktop end-to-end tests, the
// front-end tests that talk to the stand-in and the stand-in's own tests.
import { spawn, type ChildProcess } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { scaled } from "./timeout-scale.ts";

// import.meta.dirname, where the loader gives it (a page-like test environment
// may give import.meta.url another scheme).
export const standinDir = join(import.meta.dirname ?? dirname(fileURLToPath(import.meta.url)), "..", "..", "standin");

export interface StandinLaunch {
  /** 0 (the default) takes a free port; the address is in `url`. */
  port?: number;
  /** Page origins the stand-in allows besides its defaults. */
  origins?: string[];
  /** The bot check on sign-in (default on, as in the service). */
  turnstile?: boolean;
  /** Logs only warnings (default true). */
  quiet?: boolean;
  /** Further command-line arguments. */
  args?: string[];
  env?: Record<string, string>;
  /** How long the start may take before scaling (default 30 s). */
  startTimeoutMs?: number;
}

/**
 * One call of the stand-in's control API at `url` (`/__control` + `path`).
 * The answer's JSON (null when empty); a refused call throws with its text.
 */
export async function standinControl<T = any>(url: string, method: string, path: string, body?: unknown): Promise<T> {
  const reply = await fetch(`${url}/__control${path}`, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  if (!reply.ok) throw new Error(`stand-in control ${method} ${path} answered ${reply.status}: ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

export interface LaunchedStandin {
  url: string;
  port: number;
  child: ChildProcess;
  /** A call of its control API (`standinControl`). */
  control<T = any>(method: string, path: string, body?: unknown): Promise<T>;
  /** The token of a signed-in session made without any sign-in screen. */
  signIn(email?: string): Promise<string>;
  /** Everything the stand-in printed so far. */
  output(): string;
  /** Ends the process (SIGTERM, SIGKILL if it does not end) and waits for it. */
  close(): Promise<void>;
}

export async function launchStandin(options: StandinLaunch = {}): Promise<LaunchedStandin> {
  const args = ["--import", "tsx", "src/main.ts", "--port", String(options.port ?? 0)];
  for (const origin of options.origins ?? []) args.push("--origin", origin);
  if (options.turnstile === false) args.push("--no-turnstile");
  if (options.quiet ?? true) args.push("--quiet");
  args.push(...(options.args ?? []));
  const child = spawn(process.execPath, args, {
    cwd: standinDir,
    env: { ...process.env, ...options.env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const bound = scaled(options.startTimeoutMs ?? 30_000);
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`the stand-in did not start within ${bound} ms:\n${output}`));
    }, bound);
    const onData = (data: Buffer) => {
      output += data.toString();
      const ready = /standin listening on (http:\/\/\S+)/.exec(output);
      if (ready) {
        clearTimeout(timer);
        resolve(ready[1]!);
      }
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`the stand-in exited (${signal ?? code}) before it was ready:\n${output}`));
    });
  });
  let closing: Promise<void> | undefined;
  const control = <T>(method: string, path: string, body?: unknown) => standinControl<T>(url, method, path, body);
  return {
    url,
    port: Number(new URL(url).port),
    child,
    control,
    signIn: async (email = "tester@example.com") => (await control<{ token: string }>("POST", "/auth/session", { email })).token,
    output: () => output,
    close() {
      closing ??= (async () => {
        if (child.exitCode !== null || child.signalCode !== null) return;
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), scaled(10_000));
        await exited;
        clearTimeout(timer);
      })();
      return closing;
    },
  };
}
