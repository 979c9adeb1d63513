/**
 * Builds a test-only page (a harness folder with index.html and main.tsx)
 * with the front end's own modules into a fresh temporary folder, which it
 * returns, and serves such a folder. Harness pages never ship in dist/.
 */
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { build } from "vite";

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

const contentTypes: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

export interface ServedFolder {
  url: string;
  /** Stops the server and removes the folder. */
  close(): Promise<void>;
}

/** Serves a built harness folder on a free local port (files inside the folder only). */
export async function serveFolder(dir: string): Promise<ServedFolder> {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    const file = normalize(join(dir, path === "/" ? "index.html" : path));
    if (!file.startsWith(dir + sep) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": contentTypes[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}/`,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
