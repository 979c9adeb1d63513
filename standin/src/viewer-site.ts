// The built front end's sync viewer, for trying the program out (`make run`):
// the viewer link of the phone-sync dialog is on the web app's origin, which
// in a build for the stand-in is the stand-in itself. Given the build folder
// (--frontend-dist), the stand-in answers "/sync/<record>" with the build's
// index.html, under the page policy that the browser tests' page server
// sends (the inline start-up script admitted by its hash), and serves the
// files the page loads from the folder. Paths the service's routes know are
// never reached here, nor are other pages of the app: the stand-in serves
// the viewer, not the web app.
import { createHash } from "node:crypto";
import { readFileSync, statSync } from "node:fs";
import type { IncomingMessage, ServerResponse } from "node:http";
import { extname, join, normalize, resolve, sep } from "node:path";

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".webp": "image/webp",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".mp3": "audio/mpeg",
  ".mp4": "video/mp4",
  ".wasm": "application/wasm",
};

/** The viewer's route: "/sync/" and one path segment (the record id). */
const viewerRoute = /^\/sync\/[^/]+$/;

/** CSP source expressions of the inline scripts of a page (the script elements without a src). */
export function inlineScriptHashes(html: string): string[] {
  const hashes: string[] = [];
  for (const match of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
    if (/\bsrc\s*=/i.test(match[1]!)) continue;
    hashes.push(`'sha256-${createHash("sha256").update(match[2]!, "utf8").digest("base64")}'`);
  }
  return hashes;
}

/**
 * The page policy of the viewer: its own origin for everything (the stand-in
 * is also the service the page talks to, over HTTP and its sockets), the
 * inline scripts by hash.
 */
export function viewerPolicy(html: string, host: string | undefined): string {
  // The socket form of the page's own origin, for browsers whose 'self'
  // leaves out ws:; only a plain host[:port] is echoed.
  const socketOrigin = host && /^[a-z0-9.-]+(:\d+)?$/i.test(host) ? ` ws://${host}` : "";
  return [
    "default-src 'self'",
    `script-src 'self' ${inlineScriptHashes(html).join(" ")}`.trimEnd(),
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    "worker-src 'self' blob: data:",
    `connect-src 'self'${socketOrigin}`,
    "frame-src 'self'",
    "object-src 'none'",
    "base-uri 'self'",
  ].join("; ");
}

export class ViewerSite {
  private readonly root: string;

  constructor(dist: string) {
    this.root = resolve(dist);
  }

  /**
   * Answers a GET or HEAD that no route of the service took: the viewer page
   * or a file of the build. False when the request is not the site's (the
   * caller answers it as unknown).
   */
  serve(req: IncomingMessage, res: ServerResponse, method: string, path: string): boolean {
    if (method !== "GET" && method !== "HEAD") return false;
    const page = viewerRoute.test(path);
    const file = page ? join(this.root, "index.html") : this.fileOf(path);
    if (!file) return false;
    let body: Buffer;
    try {
      if (!statSync(file).isFile()) return false;
      body = readFileSync(file);
    } catch {
      return false;
    }
    const headers: Record<string, string | number> = {
      "Content-Type": types[extname(file)] ?? "application/octet-stream",
      "Content-Length": body.length,
      "Cache-Control": "no-store",
      "X-Content-Type-Options": "nosniff",
    };
    if (extname(file) === ".html") headers["Content-Security-Policy"] = viewerPolicy(body.toString("utf8"), req.headers.host);
    res.writeHead(200, headers);
    res.end(method === "HEAD" ? undefined : body);
    return true;
  }

  /** The build's file of a request path, or null when the path leaves the folder or names the start page. */
  private fileOf(path: string): string | null {
    let decoded: string;
    try {
      decoded = decodeURIComponent(path);
    } catch {
      return null;
    }
    if (decoded.includes("\0")) return null;
    const file = normalize(join(this.root, decoded));
    if (!file.startsWith(this.root + sep)) return null;
    // The start page is the viewer's only under its route.
    if (file === join(this.root, "index.html")) return null;
    return file;
  }
}
