/**
 * The stand-in service as a child process for tests that talk to it over
 * real HTTP: started on a free port, stopped after the tests.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { scaled } from "../../../../../tests/support/timeout-scale.ts";

const standinDir = join(__dirname, "..", "..", "..", "..", "..", "standin");

export interface StandinProcess {
  url: string;
  control<T = any>(method: string, path: string, body?: unknown): Promise<T>;
  /** A signed-in session token (no sign-in screens involved). */
  signIn(email?: string): Promise<string>;
  stop(): Promise<void>;
}

export async function startStandinProcess(timeoutMs = scaled(30_000)): Promise<StandinProcess> {
  const child: ChildProcess = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--port", "0", "--quiet"], {
    cwd: standinDir,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the stand-in did not start within ${timeoutMs} ms:\n${output}`)), timeoutMs);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /standin listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]!);
      }
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`the stand-in exited with ${code}:\n${output}`));
    });
  });

  const control = async (method: string, path: string, body?: unknown) => {
    const reply = await fetch(`${url}/__control${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? null : JSON.stringify(body),
    });
    const text = await reply.text();
    if (!reply.ok) throw new Error(`control ${method} ${path} → ${reply.status}: ${text}`);
    return text ? JSON.parse(text) : null;
  };

  return {
    url,
    control,
    async signIn(email = "tester@example.com") {
      return (await control("POST", "/auth/session", { email })).token as string;
    },
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}

/** Polls until `check` gives a truthy value; fails after `timeoutMs`. */
export async function waitUntil<T>(check: () => T | Promise<T>, timeoutMs = 10_000, what = "condition"): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value as NonNullable<T>;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
