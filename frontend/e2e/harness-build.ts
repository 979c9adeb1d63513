/**
 * Builds a test-only page (a harness folder with index.html and main.tsx)
 * with the front end's own modules into a fresh temporary folder, which it
 * returns, and serves such a folder. Harness pages never ship in dist/.
 */
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { promisify } from "node:util";
import react from "@vitejs/plugin-react";
import { build } from "vite";
import { launchStandin, type LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { serveStatic } from "../../tests/support/static-server.ts";

const run = promisify(execFile);

const frontend = fileURLToPath(new URL("..", import.meta.url));

export interface HarnessOptions {
  /** Compile the style sheet's utility classes (pages that show the interface kit). */
  styles?: boolean;
}

export async function buildHarness(root: string, name: string, define: Record<string, string> = {}, options: HarnessOptions = {}): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), `brindlow-${name}-harness-`));
  await build({
    configFile: false,
    root,
    logLevel: "warn",
    plugins: options.styles ? [react(), tailwindcss()] : [react()],
    resolve: { alias: { "@": join(frontend, "src") } },
    define,
    build: { outDir, emptyOutDir: true, target: "es2022", minify: false },
  });
  return outDir;
}

export interface ServedFolder {
  url: string;
  /** Stops the server and removes the folder. */
  close(): Promise<void>;
}

/** Serves a built page folder on a free local port. */
export async function serveFolder(dir: string): Promise<ServedFolder> {
  const { server, url } = await serveStatic(dir);
  return {
    url: `${url}/`,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * Builds the front end itself, for a stand-in at `origin`, into `outDir`
 * (the tests that run a stand-in of their own), with further build settings.
 * Builds of several such tests may run side by side; each has its own output
 * folder.
 */
export async function buildAppFor(origin: string, outDir: string, settings: Record<string, string> = {}): Promise<void> {
  await run(process.execPath, [join(frontend, "node_modules", "vite", "bin", "vite.js"), "build", "--outDir", outDir, "--emptyOutDir", "--logLevel", "warn", "--bypass-lock"], {
    cwd: frontend,
    env: {
      ...process.env,
      VITE_API_BASE_URL: origin,
      VITE_STATIC_BASE_URL: origin,
      VITE_APP_BASE_URL: origin,
      VITE_WWW_BASE_URL: origin,
      VITE_TURNSTILE_SCRIPT_ORIGIN: origin,
      ...settings,
    },
  });
}

/** A port of 127.0.0.1 that is free now. */
export async function freePort(): Promise<number> {
  const probe = createServer();
  await new Promise<void>((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const { port } = probe.address() as AddressInfo;
  await new Promise<void>((resolve) => probe.close(() => resolve()));
  return port;
}

export interface OwnApp {
  /** A temporary folder of the test's own, removed by `close`. */
  work: string;
  standin: LaunchedStandin;
  standinUrl: string;
  /** Where the built front end is served. */
  baseURL: string;
  close(): Promise<void>;
}

/**
 * The front end built for a stand-in of the test's own (on a free port,
 * allowing the page's origin) and served from a folder of its own: for the
 * tests that script the stand-in in ways the shared one cannot take.
 */
export async function startOwnApp(name: string, settings: Record<string, string> = {}): Promise<OwnApp> {
  const work = mkdtempSync(join(tmpdir(), `${name}-e2e-`));
  const standinUrl = `http://127.0.0.1:${await freePort()}`;
  const dist = join(work, "dist");
  await buildAppFor(standinUrl, dist, settings);
  const { server, url: baseURL } = await serveStatic(dist);
  const standin = await launchStandin({ port: Number(new URL(standinUrl).port), origins: [baseURL] });
  return {
    work,
    standin,
    standinUrl,
    baseURL,
    async close() {
      await standin.close();
      await new Promise<void>((resolve) => server.close(() => resolve()));
      rmSync(work, { recursive: true, force: true });
    },
  };
}
