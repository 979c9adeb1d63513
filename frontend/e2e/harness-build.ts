/**
 * Builds a test-only page (a harness folder with index.html and main.tsx)
 * with the front end's own modules into a fresh temporary folder, which it
 * returns. Harness pages never ship in dist/.
 */
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const frontend = fileURLToPath(new URL("..", import.meta.url));

export async function buildHarness(root: string, name: string, define: Record<string, string> = {}): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), `brindlow-${name}-harness-`));
  await build({
    configFile: false,
    root,
    logLevel: "warn",
    plugins: [react()],
    resolve: { alias: { "@": join(frontend, "src") } },
    define,
    build: { outDir, emptyOutDir: true, target: "es2022", minify: false },
  });
  return outDir;
}
