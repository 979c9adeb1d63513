/**
 * Serves a built harness page (e2e/harness-build.ts) on a free port with a
 * policy like the product's: scripts and worklets from the page's own origin
 * only, connections to the page itself and the given origins.
 */
import { existsSync, readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";

const types: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css" };

export function serveHarness(dir: string, connectOrigins: string | string[]): Promise<{ server: Server; url: string }> {
  const policy = [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    // As the desktop host's policy: the speech vendor's library runs its timers in a data: worker.
    "worker-src 'self' blob: data:",
    // The player plays its media source and whole files through object addresses.
    "media-src 'self' blob:",
    `connect-src 'self' ${[connectOrigins].flat().join(" ")}`,
    "object-src 'none'",
  ].join("; ");
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    let file = normalize(join(dir, path === "/" ? "index.html" : path));
    if (!file.startsWith(dir + sep) || !existsSync(file)) file = join(dir, "index.html");
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream", "Content-Security-Policy": policy });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${(server.address() as AddressInfo).port}` }));
  });
}
