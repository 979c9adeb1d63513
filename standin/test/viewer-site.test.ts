// The sync viewer page of a built front end (--frontend-dist, as `make run`
// starts the stand-in): the viewer's route gets the build's start page under
// its page policy, the page's files come from the build, and every other
// path answers as it does without a build.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { startTestStandin } from "./helpers.js";

const startup = "document.documentElement.classList.add('light');";
const page = `<!doctype html><html><head><script>${startup}</script><script type="module" src="/assets/app-1.js"></script></head><body><div id="root"></div></body></html>`;

/** A raw request (fetch normalises paths such as "/assets/../x"). */
function raw(base: string, method: string, path: string): Promise<{ status: number; headers: Record<string, string | string[] | undefined>; body: string }> {
  const url = new URL(base);
  return new Promise((resolve, reject) => {
    const req = request({ host: url.hostname, port: url.port, method, path }, (res) => {
      let body = "";
      res.on("data", (chunk: Buffer) => (body += chunk.toString()));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body }));
    });
    req.on("error", reject);
    req.end();
  });
}

describe("the sync viewer page of a built front end", () => {
  let dist: string;
  let withBuild: RunningStandin;
  let withoutBuild: RunningStandin;
  before(async () => {
    const folder = mkdtempSync(join(tmpdir(), "standin-viewer-"));
    dist = join(folder, "dist");
    mkdirSync(join(dist, "assets"), { recursive: true });
    writeFileSync(join(dist, "index.html"), page);
    writeFileSync(join(dist, "assets", "app-1.js"), "console.log('viewer');");
    writeFileSync(join(dist, "logo.png"), "png");
    writeFileSync(join(folder, "secret.txt"), "outside the build");
    withBuild = await startTestStandin({ frontendDist: dist });
    withoutBuild = await startTestStandin();
  });
  after(async () => {
    await withBuild.close();
    await withoutBuild.close();
    rmSync(join(dist, ".."), { recursive: true, force: true });
  });

  it("answers the viewer's route with the start page, its inline script admitted by its hash", async () => {
    const reply = await fetch(`${withBuild.url}/sync/42?token=abc`);
    assert.equal(reply.status, 200);
    assert.equal(reply.headers.get("content-type"), "text/html; charset=utf-8");
    assert.equal(await reply.text(), page);
    const hash = `'sha256-${createHash("sha256").update(startup).digest("base64")}'`;
    const policy = Object.fromEntries(
      reply.headers
        .get("content-security-policy")!
        .split(";")
        .map((d) => d.trim().split(/\s+/))
        .map(([name, ...sources]) => [name, sources]),
    );
    assert.deepEqual(policy["script-src"], ["'self'", hash]);
    assert.deepEqual(policy["connect-src"], ["'self'", `ws://127.0.0.1:${withBuild.port}`]);
    assert.deepEqual(policy["object-src"], ["'none'"]);
    assert.deepEqual(policy["default-src"], ["'self'"]);
  });

  const cases: { name: string; method: string; path: string; status: number; type?: string; body?: string }[] = [
    { name: "a script of the page", method: "GET", path: "/assets/app-1.js", status: 200, type: "text/javascript; charset=utf-8", body: "console.log('viewer');" },
    { name: "an image of the build's root", method: "GET", path: "/logo.png", status: 200, type: "image/png", body: "png" },
    { name: "the viewer's route asked with HEAD", method: "HEAD", path: "/sync/42", status: 200, type: "text/html; charset=utf-8", body: "" },
    { name: "a file the build does not have", method: "GET", path: "/assets/app-2.js", status: 404 },
    { name: "the start page by its own name", method: "GET", path: "/index.html", status: 404 },
    { name: "another page of the app", method: "GET", path: "/interview/42", status: 404 },
    { name: "a deeper path under the viewer's route", method: "GET", path: "/sync/42/more", status: 404 },
    { name: "a path that leaves the build", method: "GET", path: "/assets/../../secret.txt", status: 404 },
    { name: "an escaped path that leaves the build", method: "GET", path: "/%2e%2e/secret.txt", status: 404 },
    { name: "a folder of the build", method: "GET", path: "/assets", status: 404 },
    { name: "a write to the viewer's route", method: "POST", path: "/sync/42", status: 404 },
  ];
  for (const c of cases) {
    it(`${c.name}: ${c.status}`, async () => {
      const reply = await raw(withBuild.url, c.method, c.path);
      assert.equal(reply.status, c.status, reply.body);
      if (c.type !== undefined) assert.equal(reply.headers["content-type"], c.type);
      if (c.body !== undefined) assert.equal(reply.body, c.body);
      if (c.status === 404) {
        assert.equal(reply.headers["content-type"], "application/json; charset=utf-8");
        assert.ok(!reply.body.includes("outside the build"));
      }
    });
  }

  it("leaves the service's own routes alone", async () => {
    const reply = await fetch(`${withBuild.url}/auth/methods`);
    assert.equal(reply.headers.get("content-type"), "application/json; charset=utf-8");
    assert.equal(typeof ((await reply.json()) as { turnstile: unknown }).turnstile, "boolean");
  });

  it("serves no pages without a build", async () => {
    const reply = await fetch(`${withoutBuild.url}/sync/42?token=abc`);
    assert.equal(reply.status, 404);
    assert.deepEqual(await reply.json(), { code: 1003, message: "No such endpoint: /sync/42" });
  });
});
