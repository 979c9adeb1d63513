// A small static server for the built front end (dist/), for the browser
// end-to-end tests: unknown paths get index.html (a single-page application),
// and every page carries a content security policy in the desktop host's
// spirit, so the inline start-up script runs only if its hash is right.
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { startupScriptCspHash } from "../scripts/startup-script.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const built = process.env.E2E_DIST ?? join(here, "..", "dist");
const port = Number(process.env.E2E_PORT ?? 4173);

if (!existsSync(join(built, "index.html"))) {
  console.error("serve-dist: frontend/dist/index.html is missing; run `npm run build` first");
  process.exit(1);
}

// Serve a copy taken at start, so a build that replaces dist/ while the tests
// run (its chunk names change) cannot pull pages out from under them.
const dist = mkdtempSync(join(tmpdir(), "brindlow-dist-"));
cpSync(built, dist, { recursive: true });
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    rmSync(dist, { recursive: true, force: true });
    process.exit(0);
  });
}
process.on("exit", () => rmSync(dist, { recursive: true, force: true }));

const csp = [
  "default-src 'self'",
  // The stand-in serves the challenge widget's script and the verification frame.
  `script-src 'self' ${startupScriptCspHash()} http://127.0.0.1:8002`,
  "frame-src http://127.0.0.1:8002",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "font-src 'self' data:",
  // As the desktop host's policy: the speech vendor's library runs its timers in a data: worker.
  "worker-src 'self' blob: data:",
  "connect-src 'self' http://127.0.0.1:8002 ws://127.0.0.1:8002",
  "object-src 'none'",
  "base-uri 'self'",
].join("; ");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
  ".woff2": "font/woff2",
  ".wav": "audio/wav",
  ".mp4": "video/mp4",
};

createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
  let file = normalize(join(dist, path));
  if (!file.startsWith(dist + sep) && file !== dist) {
    response.writeHead(403).end();
    return;
  }
  if (!existsSync(file) || statSync(file).isDirectory()) {
    // Files with an extension are real assets; everything else is a page.
    if (extname(path) !== "") {
      response.writeHead(404).end();
      return;
    }
    file = join(dist, "index.html");
  }
  let body;
  try {
    body = readFileSync(file);
  } catch {
    // dist/ is being rebuilt: answer this request, keep serving the next ones.
    response.writeHead(503).end();
    return;
  }
  response.writeHead(200, {
    "Content-Type": types[extname(file)] ?? "application/octet-stream",
    "Content-Security-Policy": csp,
    "Cache-Control": "no-store",
  });
  response.end(body);
}).listen(port, "127.0.0.1", () => {
  console.log(`serve-dist: http://127.0.0.1:${port}/`);
});
