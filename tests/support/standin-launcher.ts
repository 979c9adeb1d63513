// Starts the stand-in service as its own process (its command line,
// standin/src/main.ts), as the end-to-end tests and `make run` use it, and
// stops it by its PID. Shared by the browser end-to-end tests, the desktop
// end-to-end tests and the stand-in's own command-line tests.
import { spawn, type ChildProcess } from "node:child_process";
import { fileURLToPath } from "node:url";
import { scaled } from "./timeout-scale.ts";

export const standinDir = fileURLToPath(new URL("../../standin/", import.meta.url));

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

export interface LaunchedStandin {
  url: string;
  port: number;
  child: ChildProcess;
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
  return {
    url,
    port: Number(new URL(url).port),
    child,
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
