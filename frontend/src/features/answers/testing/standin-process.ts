/**
 * The stand-in service as a child process for the front-end tests that talk
 * to it over real HTTP: the shared launcher on a free port, stopped after the
 * tests, and the shared scaled wait.
 */
import { afterAll, beforeAll, beforeEach } from "vitest";
import { launchStandin, type LaunchedStandin } from "../../../../../tests/support/standin-launcher.ts";
import { waitFor } from "../../../../../tests/support/wait.ts";

export interface StandinProcess extends LaunchedStandin {
  stop(): Promise<void>;
}

export async function startStandinProcess(): Promise<StandinProcess> {
  const standin = await launchStandin();
  return { ...standin, stop: () => standin.close() };
}

/**
 * One stand-in for the tests of a file: started before them, reset before
 * each (then `eachTest` runs, to set it up and sign in), stopped after them.
 * The object reaches the running process.
 */
export function standinForFile(eachTest?: (standin: StandinProcess) => Promise<void>): StandinProcess {
  let current: StandinProcess | null = null;
  const running = () => {
    if (!current) throw new Error("the stand-in runs only while the file's tests run");
    return current;
  };
  beforeAll(async () => {
    current = await startStandinProcess();
  }, 40_000);
  afterAll(() => current?.stop());
  beforeEach(async () => {
    await running().control("POST", "/reset");
    await eachTest?.(running());
  });
  return {
    get url() {
      return running().url;
    },
    get port() {
      return running().port;
    },
    get child() {
      return running().child;
    },
    control: (method, path, body) => running().control(method, path, body),
    signIn: (email) => running().signIn(email),
    output: () => running().output(),
    close: () => running().close(),
    stop: () => running().stop(),
  };
}

/** Polls until `check` gives a truthy value; fails after `timeoutMs` (scaled on slow machines). */
export async function waitUntil<T>(check: () => T | Promise<T>, timeoutMs = 10_000, what = "condition"): Promise<NonNullable<T>> {
  return waitFor(what, check, { timeoutMs, intervalMs: 10 });
}
