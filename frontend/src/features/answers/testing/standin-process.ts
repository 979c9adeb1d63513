/**
 * The stand-in service as a child process for the front-end tests that talk
 * to it over real HTTP: the shared launcher on a free port, stopped after the
 * tests, and the shared scaled wait.
 */
import { launchStandin, type LaunchedStandin } from "../../../../../tests/support/standin-launcher.ts";
import { waitFor } from "../../../../../tests/support/wait.ts";

export interface StandinProcess extends LaunchedStandin {
  stop(): Promise<void>;
}

export async function startStandinProcess(): Promise<StandinProcess> {
  const standin = await launchStandin();
  return { ...standin, stop: () => standin.close() };
}

/** Polls until `check` gives a truthy value; fails after `timeoutMs` (scaled on slow machines). */
export async function waitUntil<T>(check: () => T | Promise<T>, timeoutMs = 10_000, what = "condition"): Promise<NonNullable<T>> {
  return waitFor(what, check, { timeoutMs, intervalMs: 10 });
}
