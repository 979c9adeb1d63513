/**
 * Builds a test-only page (a harness folder with index.html and main.tsx)
 * with the front end's own modules into a fresh temporary folder, which it
 * returns, and serves such a folder. Harness pages never ship in dist/.
 */
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { promisify } from "node:util";
import react from "@vitejs/plugin-react";
import { build } from "vite";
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
