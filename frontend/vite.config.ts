/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { availableParallelism } from "node:os";
import { join } from "node:path";
import { fileURLToPath, URL } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";
import { scaled } from "../tests/support/timeout-scale.ts";
import { iconModuleImports } from "./scripts/icon-modules.ts";
import { readStartupScript, startupScriptMarker, startupScriptPath } from "./scripts/startup-script.mjs";

/**
 * Puts src/startup/startup-script.js verbatim into index.html. Verbatim matters:
 * the desktop host's content security policy allows this one inline script by
 * the hash of its bytes (`node scripts/startup-script.mjs` prints it).
 */
function inlineStartupScript(): Plugin {
  return {
    name: "brindlow-inline-startup-script",
    transformIndexHtml: {
      order: "pre",
      handler(html) {
        if (!html.includes(startupScriptMarker)) {
          throw new Error(`index.html lacks the start-up script marker ${startupScriptMarker}`);
        }
        return html.replace(startupScriptMarker, () => `<script>${readStartupScript()}</script>`);
      },
    },
    writeBundle(options) {
      // Vite emits index.html late; check the file as written.
      const page = join(options.dir ?? "dist", "index.html");
      if (!readFileSync(page, "utf8").includes(`<script>${readStartupScript()}</script>`)) {
        this.error("the built index.html does not carry the start-up script byte for byte");
      }
    },
    configureServer(server) {
      server.watcher.add(startupScriptPath);
      server.watcher.on("change", (file) => {
        if (file === startupScriptPath) server.ws.send({ type: "full-reload" });
      });
    },
  };
}

export default defineConfig({
  plugins: [inlineStartupScript(), react(), tailwindcss(), ...(process.env.VITEST ? [iconModuleImports()] : [])],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page runs in WebKitGTK 2.50 and current Chromium.
    target: "es2022",
    // The language select's flags stay files of their own, however small: the bundle carries
    // only their addresses, and a flag is fetched when a select shows it. Other small assets
    // are inlined as usual.
    assetsInlineLimit: (file: string) => (/[\\/]node_modules[\\/]flag-icons[\\/]/.test(file) ? false : undefined),
    rolldownOptions: {
      treeshake: {
        // The interface kit's modules only define components, and the endpoint modules only
        // define requests, hooks and their reply schemas: a page that imports either barrel
        // evaluates only the parts it uses (not the form parts and their library, nor the
        // schemas of every other endpoint, which cost the start most of its schema building).
        moduleSideEffects: (id: string) =>
          /[\\/]src[\\/](components[\\/]ui|services[\\/]api-endpoint-hooks)[\\/][^\\/]+\.tsx?$/.test(id) ? false : undefined,
      },
      output: {
        // Libraries change less often than the application: their own chunk.
        codeSplitting: {
          groups: [
            // The speech vendor's library is loaded only when the service hands out an Azure
            // session: one chunk of its own with the class that drives it, never in the main bundle.
            // Only the library and that class: modules they share with the rest of the page
            // (helpers, polyfills) stay where the page loads them
            // (e2e/app.spec.ts checks that no page loads this chunk before an Azure session).
            {
              name: "azure-speech-transport",
              test: /(node_modules[\\/]microsoft-cognitiveservices-speech-sdk[\\/]|services[\\/]speech[\\/]azure-speech-transport\.ts$)/,
              includeDependenciesRecursively: false,
              priority: 3,
            },
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/, priority: 2 },
            // The libraries the start needs; the others (Markdown, formulae, code highlighting,
            // forms, QR codes…) load with the pages that use them, after the first paint.
            { name: "vendor", test: /node_modules[\\/]/, tags: ["$initial"], priority: 1 },
          ],
        },
      },
    },
  },
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  preview: { host: "127.0.0.1", port: 4173, strictPort: true },
  test: {
    setupFiles: ["src/test/setup.ts"],
    // Bounds, not waits: the polling queries return as soon as their condition
    // holds. They grow on slow machines (BRINDLOW_TIMEOUT_SCALE).
    testTimeout: scaled(60_000),
    hookTimeout: scaled(60_000),
    // Half the cores: on a busy machine more workers only wait on each other
    // (and a worker that cannot start within the runner's own limit fails the run).
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    // Worker threads rather than child processes: each test file still gets
    // a fresh worker of its own, but starting one costs about a quarter less
    // of the machine (measured on this suite: 470 s of CPU against 620 s).
    pool: "threads",
    restoreMocks: true,
    unstubGlobals: true,
    unstubEnvs: true,
    // Building a DOM for every file is most of a run's time: components get
    // jsdom, the rest plain Node unless the file asks for jsdom in its first
    // line (`// @vitest-environment jsdom`).
    // Files that render React (*.test.tsx) also get the DOM matchers and
    // unmounting after each test (src/test/react-setup.ts); the *.test.ts files
    // in jsdom do without those libraries, which cost every worker most of a
    // second to load.
    projects: [
      {
        extends: true,
        test: { name: "dom", environment: "jsdom", include: ["src/**/*.test.tsx"], setupFiles: ["src/test/react-setup.ts"] },
      },
      {
        extends: true,
        resolve: { alias: [{ find: /^@testing-library\/react$/, replacement: fileURLToPath(new URL("./src/test/react-testing-in-tsx.ts", import.meta.url)) }] },
        test: { name: "node", environment: "node", include: ["src/**/*.test.ts", "scripts/**/*.test.ts"] },
      },
    ],
  },
});
