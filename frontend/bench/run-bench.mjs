#!/usr/bin/env node
// Front-end benchmarks, measured in Debian's Chromium through Playwright.
// Markdown streaming: the cost of rendering a streamed answer piece by piece
// at the 80 ms throttle, as a ratio to rendering the finished answer once.
// The event-stream reader: one large event read in tiny chunks against the
// same event in large ones. Prints figures; never fails the build.
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { availableParallelism, loadavg, tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { chromium } from "@playwright/test";
import { build } from "vite";

const here = fileURLToPath(new URL(".", import.meta.url));
const frontend = join(here, "..");

const config = {
  sizes: [20_000, 40_000],
  // A fast model: 100 characters every 25 ms (4 kB/s).
  pieceChars: 100,
  pieceIntervalMs: 25,
  throttleMs: 80,
  baselineRuns: 5,
  warmupRuns: 8,
};
const targets = { 20000: 3, 40000: 3 };

/** The machine's load over the last minute, beside its cores: ratios grow on a busy machine. */
const machineLoad = () => `load ${loadavg()[0].toFixed(2)} on ${availableParallelism()} cores`;

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff", ".ttf": "font/ttf" };

async function main() {
  const out = mkdtempSync(join(tmpdir(), "brindlow-bench-"));
  try {
    await build({
      configFile: false,
      root: join(here, "markdown"),
      base: "./",
      logLevel: "warn",
      mode: "production",
      plugins: [react()],
      resolve: { alias: { "@": join(frontend, "src") } },
      build: { outDir: out, emptyOutDir: true, target: "es2022" },
    });
    const server = createServer((req, res) => {
      const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
      const file = join(out, path === "/" ? "index.html" : path);
      try {
        if (!file.startsWith(out) || !statSync(file).isFile()) throw new Error("missing");
        res.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
        res.end(readFileSync(file));
      } catch {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address();
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
      args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
    });
    try {
      const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
      await page.goto(`http://127.0.0.1:${port}/`);
      await page.waitForFunction(() => document.title === "ready", null, { timeout: 30_000 });
      const results = await page.evaluate((c) => window.runMarkdownBench(c), config);
      console.log(`Markdown streaming in Chromium (React commit + layout per render; ${machineLoad()})`);
      console.log(`stream: ${config.pieceChars}-character pieces every ${config.pieceIntervalMs} ms, shown at most every ${config.throttleMs} ms`);
      for (const r of results) {
        const ratio = (ms) => (ms / r.baselineMs).toFixed(1) + "x";
        const kb = Math.round(r.size / 1000);
        console.log(`\n${kb} kB answer: ${r.pieces} pieces, ${r.throttledRenders} throttled renders`);
        console.log(`  finished answer rendered once (baseline): ${r.baselineMs.toFixed(1)} ms`);
        console.log(`  streamed, throttle + finished blocks memoised: ${r.memoMs.toFixed(0)} ms = ${ratio(r.memoMs)} (target <= ${targets[r.size]}x)`);
        console.log(`  streamed, throttle only (whole text each render): ${r.throttleOnlyMs.toFixed(0)} ms = ${ratio(r.throttleOnlyMs)}`);
        if (r.everyPieceMs !== null) console.log(`  streamed, whole text on every piece: ${r.everyPieceMs.toFixed(0)} ms = ${ratio(r.everyPieceMs)}`);
      }
      console.log(`\n(${machineLoad()} after the streamed answers)`);
      const hostile = await page.evaluate((c) => window.runHostileFormulaBench(c, 400), config);
      console.log(`\nhostile answer: a formula nested ${hostile.levels} levels deep (${hostile.length} characters), streamed: ${hostile.throttledRenders} throttled renders`);
      console.log(`  longest main-thread task: ${hostile.longestTaskMs.toFixed(1)} ms (target: under 50 ms); all renders ${hostile.totalMs.toFixed(0)} ms`);
      const reads = await page.evaluate(() => window.runEventStreamBench(200_000, [16_384, 4]));
      const [whole, small] = reads;
      console.log(`\nevent-stream reader: one ${Math.round(whole.eventChars / 1000)} kB event (${machineLoad()})`);
      console.log(`  in ${whole.chunks} chunks of 16 kB (baseline): ${whole.ms.toFixed(1)} ms`);
      console.log(`  in ${small.chunks} chunks of 4 bytes: ${small.ms.toFixed(1)} ms = ${(small.ms / whole.ms).toFixed(1)}x the baseline, for ${(small.chunks / whole.chunks).toFixed(0)}x the chunks (a reader that searched its whole buffer on every chunk would grow with the square of the chunk count)`);
    } finally {
      await browser.close();
      server.close();
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.log(`(markdown benchmark did not finish: ${error instanceof Error ? error.message : String(error)})`);
});
