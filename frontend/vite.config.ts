/// <reference types="vitest/config" />
import { fileURLToPath, URL } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";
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
    generateBundle(_options, bundle) {
      const page = bundle["index.html"];
      const source = page && page.type === "asset" ? String(page.source) : "";
      if (!source.includes(`<script>${readStartupScript()}</script>`)) {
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
  plugins: [inlineStartupScript(), react(), tailwindcss()],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The page runs in WebKitGTK 2.50 and current Chromium.
    target: "es2022",
  },
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  preview: { host: "127.0.0.1", port: 4173, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}", "scripts/**/*.test.ts"],
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    unstubGlobals: true,
    unstubEnvs: true,
  },
});
