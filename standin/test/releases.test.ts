// The static release host: the update manifest and its packages in every
// variant, with signatures checked by Debian's minisign program.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;
const dir = mkdtempSync(join(tmpdir(), "standin-releases-"));

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(async () => {
  await standin.close();
  rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => control(base, "POST", "/reset"));

const packageBytes = Buffer.alloc(64 * 1024, 0);
for (let i = 0; i < packageBytes.length; i++) packageBytes[i] = (i * 7) % 256;

/** GET as raw pieces, with the response headers. */
function fetchPieces(url: string): Promise<{ status: number; headers: Record<string, unknown>; pieces: Buffer[] }> {
  return new Promise((resolve, reject) => {
    request(url, (res) => {
      const pieces: Buffer[] = [];
      res.on("data", (chunk: Buffer) => pieces.push(chunk));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, headers: res.headers, pieces }));
      res.on("error", reject);
    })
      .on("error", reject)
      .end();
  });
}

function minisignVerifies(publicKey: string, data: Buffer, signature: string): Promise<boolean> {
  const stamp = Math.random().toString(36).slice(2);
  const pub = join(dir, `${stamp}.pub`);
  const file = join(dir, `${stamp}.bin`);
  const sig = join(dir, `${stamp}.minisig`);
  writeFileSync(pub, publicKey);
  writeFileSync(file, data);
  writeFileSync(sig, signature);
  return new Promise((resolve) => {
    execFile("minisign", ["-V", "-q", "-p", pub, "-m", file, "-x", sig], (error) => resolve(error === null));
  });
}

async function publish(body: Record<string, unknown>) {
  return control(base, "PUT", "/releases", { packageBase64: packageBytes.toString("base64"), ...body });
}

async function manifest() {
  const reply = await fetch(base + "/releases/update.json");
  assert.equal(reply.status, 200);
  return reply.json();
}

describe("release host", () => {
  it("publishes nothing until a test does", async () => {
    assert.equal((await fetch(base + "/releases/update.json")).status, 404);
  });

  it("serves the manifest for the Linux target with a signature minisign accepts", async () => {
    const key = await control(base, "GET", "/releases/key");
    assert.match(key.publicKey, /^untrusted comment: minisign public key [0-9A-F]{16}\n/);
    assert.equal(Buffer.from(key.publicKeySetting, "base64").toString(), key.publicKey);
    await publish({ version: "1.3.0", notes: "Line one\nLine two", pub_date: "2026-12-01T00:00:00Z" });
    const m = await manifest();
    assert.equal(m.version, "1.3.0");
    assert.equal(m.notes, "Line one\nLine two");
    assert.equal(m.pub_date, "2026-12-01T00:00:00Z");
    const entry = m.platforms["linux-x86_64"];
    assert.ok(entry.url.startsWith(base + "/releases/packages/1.3.0/"));
    const got = await fetchPieces(entry.url);
    assert.equal(got.status, 200);
    assert.equal(got.headers["content-length"], String(packageBytes.length));
    const bytes = Buffer.concat(got.pieces);
    assert.deepEqual(bytes, packageBytes);
    const signature = Buffer.from(entry.signature, "base64").toString();
    assert.ok(await minisignVerifies(key.publicKey, bytes, signature));
  });

  const cases: { variant: string; verifies: boolean; contentLength: boolean; manyPieces: boolean; legacy?: boolean }[] = [
    { variant: "good", verifies: true, contentLength: true, manyPieces: false },
    { variant: "good", verifies: true, contentLength: true, manyPieces: false, legacy: true },
    { variant: "tampered", verifies: false, contentLength: true, manyPieces: false },
    { variant: "bad-global-signature", verifies: false, contentLength: true, manyPieces: false },
    { variant: "slow", verifies: true, contentLength: true, manyPieces: true },
    { variant: "no-content-length", verifies: true, contentLength: false, manyPieces: false },
  ];
  for (const c of cases) {
    it(`serves the ${c.variant}${c.legacy ? " (legacy signature)" : ""} package as minisign sees it`, async () => {
      const key = await control(base, "GET", "/releases/key");
      await publish({ version: "2.0.0", variant: c.variant, pieces: 4, pieceDelayMs: 30, legacy: c.legacy === true });
      const entry = (await manifest()).platforms["linux-x86_64"];
      const got = await fetchPieces(entry.url);
      assert.equal(got.headers["content-length"] !== undefined, c.contentLength);
      // Pauses between the pieces: the reader sees more than one.
      if (c.manyPieces) assert.ok(got.pieces.length >= 2, `${got.pieces.length} pieces`);
      const signature = Buffer.from(entry.signature, "base64").toString();
      assert.equal(await minisignVerifies(key.publicKey, Buffer.concat(got.pieces), signature), c.verifies);
    });
  }

  it("names the package's version in the signature's trusted comment, or the signed version when given", async () => {
    const trusted = async () => {
      const signature = Buffer.from((await manifest()).platforms["linux-x86_64"].signature, "base64").toString();
      return signature.split("\n")[2];
    };
    await publish({ version: "1.3.0" });
    assert.match(await trusted(), /^trusted comment: timestamp:\d+\tfile:brindlow\tversion:1\.3\.0$/);
    await publish({ version: "9.9.9", signedVersion: "1.0.0" });
    assert.equal((await manifest()).version, "9.9.9");
    assert.match(await trusted(), /\tversion:1\.0\.0$/);
    await assert.rejects(publish({ version: "9.9.9", signedVersion: 1 }), /signedVersion must be text/);
  });

  it("gives the signature as text when asked, and refuses bad publications", async () => {
    await publish({ version: "1.3.0", signatureForm: "text" });
    assert.match((await manifest()).platforms["linux-x86_64"].signature, /^untrusted comment:/);
    await assert.rejects(publish({ version: "" }), /version is required/);
    await assert.rejects(publish({ version: "1.3.0", variant: "odd" }), /variant must be one of/);
    await assert.rejects(control(base, "PUT", "/releases", { version: "1.3.0" }), /packagePath or packageBase64/);
    assert.equal((await fetch(base + "/releases/packages/9.9.9/brindlow")).status, 404);
  });
});

describe("download manifest", () => {
  async function latest() {
    const reply = await fetch(base + "/releases/latest.json");
    return { status: reply.status, text: await reply.text() };
  }
  const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

  it("names installers whose digest and size match what their addresses serve", async () => {
    const { status, text } = await latest();
    assert.equal(status, 200);
    const m = JSON.parse(text);
    assert.equal(m.version, "1.3.0");
    assert.ok(!Number.isNaN(Date.parse(m.pub_date)));
    assert.deepEqual(Object.keys(m.platforms).sort(), ["darwin-universal", "linux-x86_64", "windows-x86_64"]);
    for (const [platform, suffix] of [["windows-x86_64", ".exe"], ["darwin-universal", ".dmg"]] as const) {
      const entry = m.platforms[platform];
      assert.ok(entry.url.startsWith(`${base}/releases/1.3.0/`) && entry.url.endsWith(suffix), entry.url);
      const got = await fetchPieces(entry.url);
      assert.equal(got.status, 200);
      assert.match(String(got.headers["content-disposition"]), /^attachment; filename="Brindlow/);
      const bytes = Buffer.concat(got.pieces);
      assert.equal(bytes.length, entry.size);
      assert.equal(sha256(bytes), entry.sha256);
    }
    assert.equal((await fetch(`${base}/releases/1.0.0/Brindlow-Setup-1.0.0.exe`)).status, 404);
  });

  it("follows the version set by the control route", async () => {
    await control(base, "PUT", "/releases/latest", { version: "2.1.0", notes: "New", pub_date: "2027-01-02T00:00:00Z" });
    const m = JSON.parse((await latest()).text);
    assert.deepEqual([m.version, m.notes, m.pub_date], ["2.1.0", "New", "2027-01-02T00:00:00Z"]);
    assert.equal((await fetch(m.platforms["windows-x86_64"].url)).status, 200);
    await assert.rejects(control(base, "PUT", "/releases/latest", { variant: "odd" }), /variant must be one of/);
    await assert.rejects(control(base, "PUT", "/releases/latest", { version: "2.1" }), /three numbers/);
  });

  // Each invalid variant differs from the valid manifest in the one way its name says.
  const variants: [string, (m: any, valid: any) => void][] = [
    ["windows-only", (m) => assert.deepEqual(Object.keys(m.platforms), ["windows-x86_64"])],
    ["mac-only", (m) => assert.deepEqual(Object.keys(m.platforms), ["darwin-universal"])],
    ["two-number-version", (m) => assert.equal(m.version, "1.3")],
    ["bad-date", (m) => assert.ok(Number.isNaN(Date.parse(m.pub_date)))],
    ["upper-case-digest", (m, v) => assert.equal(m.platforms["windows-x86_64"].sha256, v.platforms["windows-x86_64"].sha256.toUpperCase())],
    ["zero-size", (m) => assert.equal(m.platforms["windows-x86_64"].size, 0)],
    ["other-host", (m) => assert.equal(new URL(m.platforms["windows-x86_64"].url).hostname, "localhost")],
    ["other-version-folder", (m) => assert.match(m.platforms["windows-x86_64"].url, /\/releases\/1\.0\.0\//)],
    ["climbing-path", (m) => assert.match(m.platforms["windows-x86_64"].url, /\/releases\/1\.3\.0\/\.\.\/1\.0\.0\//)],
    ["query", (m) => assert.match(m.platforms["windows-x86_64"].url, /\.exe\?mirror=1$/)],
    ["msi-installer", (m) => assert.match(m.platforms["windows-x86_64"].url, /\.msi$/)],
    ["one-bad-platform", (m, v) => {
      assert.deepEqual(m.platforms["windows-x86_64"], v.platforms["windows-x86_64"]);
      assert.match(m.platforms["darwin-universal"].url, /\.exe$/);
    }],
    ["no-known-platforms", (m) => assert.deepEqual(Object.keys(m.platforms), ["linux-x86_64"])],
  ];
  for (const [variant, check] of variants) {
    it(`serves the ${variant} variant`, async () => {
      const valid = JSON.parse((await latest()).text);
      await control(base, "PUT", "/releases/latest", { variant });
      const { status, text } = await latest();
      assert.equal(status, 200);
      check(JSON.parse(text), valid);
    });
  }

  it("answers 404 for the missing variant and a text body for not-json", async () => {
    await control(base, "PUT", "/releases/latest", { variant: "missing" });
    assert.equal((await latest()).status, 404);
    await control(base, "PUT", "/releases/latest", { variant: "not-json" });
    const { status, text } = await latest();
    assert.equal(status, 200);
    assert.throws(() => JSON.parse(text));
    await control(base, "POST", "/reset");
    assert.equal((await latest()).status, 200);
  });
});
