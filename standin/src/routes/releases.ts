// The static release host: the update manifest at /releases/update.json and
// the packages it points at, signed with a key the stand-in makes at start.
// A test publishes a release through /__control/releases, choosing how its
// package is served:
//   good                  signed, served with its Content-Length
//   tampered              one byte of the package changed after signing
//   bad-global-signature  the trusted comment changed after signing
//   slow                  served in pieces with pauses between them
//   no-content-length     served chunked, without Content-Length, paced like slow
// Beside it, the web download page's manifest /releases/latest.json with the
// installers it names (/releases/<version>/<file>); a control route chooses
// a valid manifest or one of the invalid variants of `latestVariants`.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import type { ServerResponse } from "node:http";
import { ErrorCode, HttpError, sendJson, sendText } from "../http.js";
import { makeSigningKey, keyIdText, publicKeyText, signText } from "../releases/minisign.js";
import { jsonObject, type RouteGroup } from "../router.js";

export const releaseVariants = ["good", "tampered", "bad-global-signature", "slow", "no-content-length"] as const;
export type ReleaseVariant = (typeof releaseVariants)[number];

/** The target key of the Linux host. */
export const linuxTarget = "linux-x86_64";

interface Published {
  version: string;
  notes?: string;
  pub_date?: string;
  variant: ReleaseVariant;
  served: Buffer; // the bytes the package address answers
  signature: string; // minisign text
  pieces: number;
  pieceDelayMs: number;
  signatureForm: "base64" | "text";
}

/**
 * What /releases/latest.json answers: "valid" (Windows and macOS, and a Linux
 * entry the page ignores), one platform only, or a manifest the page must
 * refuse as a whole; "missing" answers 404 and "not-json" a text body.
 */
export const latestVariants = [
  "valid",
  "windows-only",
  "mac-only",
  "two-number-version",
  "bad-date",
  "upper-case-digest",
  "zero-size",
  "other-host",
  "other-version-folder",
  "climbing-path",
  "query",
  "msi-installer",
  "one-bad-platform",
  "no-known-platforms",
  "missing",
  "not-json",
] as const;
export type LatestVariant = (typeof latestVariants)[number];

interface Latest {
  variant: LatestVariant;
  version: string;
  notes: string;
  pub_date: string;
}

const defaultLatest = (): Latest => ({
  variant: "valid",
  version: "1.3.0",
  notes: "Faster answers on long questions.\nScreenshots of a second screen.",
  pub_date: "2026-11-20T09:30:00Z",
});

/** The installer files of a version, by platform key, and their bytes (small, but real files). */
function installers(version: string): Record<"windows-x86_64" | "darwin-universal", { file: string; bytes: Buffer }> {
  const bytes = (name: string) => Buffer.from(`Brindlow ${version} ${name} installer stand-in\n`.repeat(64));
  return {
    "windows-x86_64": { file: `Brindlow-Setup-${version}.exe`, bytes: bytes("Windows") },
    "darwin-universal": { file: `Brindlow-${version}-universal.dmg`, bytes: bytes("macOS") },
  };
}

function latestManifest(latest: Latest, origin: string, port: string): { status: number; body: unknown } {
  const files = installers(latest.version);
  const entry = (platform: keyof typeof files) => {
    const { file, bytes } = files[platform];
    return {
      url: `${origin}/releases/${latest.version}/${file}`,
      sha256: createHash("sha256").update(bytes).digest("hex"),
      size: bytes.length,
    };
  };
  const windows = entry("windows-x86_64");
  const mac = entry("darwin-universal");
  const linux = { url: `${origin}/releases/${latest.version}/brindlow`, sha256: windows.sha256, size: 1 };
  const base = { version: latest.version, notes: latest.notes, pub_date: latest.pub_date };
  const both = (w: object = windows, m: object = mac) => ({ ...base, platforms: { "windows-x86_64": w, "darwin-universal": m, "linux-x86_64": linux } });
  switch (latest.variant) {
    case "valid":
      return { status: 200, body: both() };
    case "windows-only":
      return { status: 200, body: { ...base, platforms: { "windows-x86_64": windows } } };
    case "mac-only":
      return { status: 200, body: { ...base, platforms: { "darwin-universal": mac } } };
    case "two-number-version":
      return { status: 200, body: { ...both(), version: latest.version.split(".").slice(0, 2).join(".") } };
    case "bad-date":
      return { status: 200, body: { ...both(), pub_date: "sometime soon" } };
    case "upper-case-digest":
      return { status: 200, body: both({ ...windows, sha256: windows.sha256.toUpperCase() }) };
    case "zero-size":
      return { status: 200, body: both({ ...windows, size: 0 }) };
    case "other-host":
      return { status: 200, body: both({ ...windows, url: windows.url.replace(origin, `http://localhost:${port}`) }) };
    case "other-version-folder":
      return { status: 200, body: both({ ...windows, url: `${origin}/releases/1.0.0/${files["windows-x86_64"].file}` }) };
    case "climbing-path":
      return { status: 200, body: both({ ...windows, url: `${origin}/releases/${latest.version}/../1.0.0/${files["windows-x86_64"].file}` }) };
    case "query":
      return { status: 200, body: both({ ...windows, url: `${windows.url}?mirror=1` }) };
    case "msi-installer":
      return { status: 200, body: both({ ...windows, url: windows.url.replace(/\.exe$/, ".msi") }) };
    case "one-bad-platform":
      return { status: 200, body: both(windows, { ...mac, url: mac.url.replace(/\.dmg$/, ".exe") }) };
    case "no-known-platforms":
      return { status: 200, body: { ...base, platforms: { "linux-x86_64": linux } } };
    case "missing":
      return { status: 404, body: { code: ErrorCode.recordNotFound, message: "No such file" } };
    case "not-json":
      return { status: 200, body: null };
  }
}

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function servePackage(res: ServerResponse, release: Published): Promise<void> {
  const bytes = release.served;
  const headers: Record<string, string | number> = {
    "Content-Type": "application/octet-stream",
    "Cache-Control": "no-store",
  };
  if (release.variant !== "no-content-length") headers["Content-Length"] = bytes.length;
  res.writeHead(200, headers);
  if (release.variant !== "slow" && release.variant !== "no-content-length") {
    res.end(bytes);
    return;
  }
  const pieces = Math.max(1, release.pieces);
  const size = Math.ceil(bytes.length / pieces);
  for (let offset = 0; offset < bytes.length; offset += size) {
    if (res.destroyed) return;
    res.write(bytes.subarray(offset, offset + size));
    // Without a size the pieces are paced too, so a test can watch the progress line while it runs.
    if (offset + size < bytes.length) await pause(release.pieceDelayMs);
  }
  res.end();
}

export const releaseRoutes: RouteGroup = {
  name: "releases",
  install(standin, routes, control) {
    const key = makeSigningKey();
    let published: Published | null = null;
    let latest = defaultLatest();
    standin.onReset(() => {
      published = null;
      latest = defaultLatest();
    });

    // The download page's manifest, and the installers it names.
    routes.get("/releases/latest.json", ({ req, res }) => {
      const host = req.headers.host ?? "127.0.0.1";
      const answer = latestManifest(latest, `http://${host}`, host.split(":")[1] ?? "80");
      if (latest.variant === "not-json") {
        sendText(res, 200, "application/json", "<html>not a manifest</html>");
        return;
      }
      sendJson(res, answer.status, answer.body);
    });

    routes.get("/releases/:version/:file", ({ res, params }) => {
      const found = Object.values(installers(latest.version)).find((entry) => params.version === latest.version && entry.file === params.file);
      if (!found) throw new HttpError(404, ErrorCode.recordNotFound, "No such installer");
      res.writeHead(200, {
        "Content-Type": "application/octet-stream",
        "Content-Length": found.bytes.length,
        "Content-Disposition": `attachment; filename="${found.file}"`,
        "Cache-Control": "no-store",
      });
      res.end(found.bytes);
    });

    routes.get("/releases/update.json", ({ req, res }) => {
      if (!published) throw new HttpError(404, ErrorCode.recordNotFound, "No release is published");
      const origin = `http://${req.headers.host ?? "127.0.0.1"}`;
      const url = `${origin}/releases/packages/${encodeURIComponent(published.version)}/brindlow`;
      const signature =
        published.signatureForm === "text" ? published.signature : Buffer.from(published.signature).toString("base64");
      sendJson(res, 200, {
        version: published.version,
        ...(published.notes !== undefined ? { notes: published.notes } : {}),
        ...(published.pub_date !== undefined ? { pub_date: published.pub_date } : {}),
        platforms: {
          [linuxTarget]: { url, signature },
        },
      });
    });

    routes.get("/releases/packages/:version/:name", async ({ res, params }) => {
      if (!published || params.version !== published.version || params.name !== "brindlow") {
        throw new HttpError(404, ErrorCode.recordNotFound, "No such package");
      }
      await servePackage(res, published);
    });

    // --- control ---

    // The key the packages are signed with: the text, and its Base64 as the
    // program's updater key setting (BRINDLOW_UPDATER_PUBLIC_KEY) takes it.
    control.get("/releases/key", ({ res }) => {
      const text = publicKeyText(key);
      sendJson(res, 200, { keyId: keyIdText(key), publicKey: text, publicKeySetting: Buffer.from(text).toString("base64") });
    });

    // PUT /releases {version, notes?, pub_date?, variant?, packagePath? | packageBase64?,
    //                pieces?, pieceDelayMs?, legacy?, signatureForm?, signedVersion?}
    control.put("/releases", (ctx) => {
      const body = jsonObject(ctx);
      const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
      if (typeof body.version !== "string" || body.version === "") throw bad("version is required");
      const variant = (body.variant ?? "good") as ReleaseVariant;
      if (!releaseVariants.includes(variant)) throw bad(`variant must be one of ${releaseVariants.join(", ")}`);
      let bytes: Buffer;
      if (typeof body.packagePath === "string") {
        try {
          bytes = readFileSync(body.packagePath);
        } catch (error) {
          throw bad(`cannot read ${body.packagePath}: ${String(error)}`);
        }
      } else if (typeof body.packageBase64 === "string") {
        bytes = Buffer.from(body.packageBase64, "base64");
      } else {
        throw bad("packagePath or packageBase64 is required");
      }
      // The signature's trusted comment names the version the package was
      // built as; `signedVersion` signs it as another one than the manifest
      // offers (an old build served under a higher number).
      if (body.signedVersion !== undefined && (typeof body.signedVersion !== "string" || body.signedVersion === "")) {
        throw bad("signedVersion must be text");
      }
      const signedVersion = (body.signedVersion as string | undefined) ?? body.version;
      const trustedComment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:brindlow\tversion:${signedVersion}`;
      let signature = signText(key, bytes, { trustedComment, prehashed: body.legacy !== true });
      let served = bytes;
      if (variant === "tampered") {
        served = Buffer.from(bytes);
        const at = Math.floor(served.length / 2);
        served[at] = served[at]! ^ 0xff;
      } else if (variant === "bad-global-signature") {
        signature = signature.replace(`trusted comment: ${trustedComment}`, `trusted comment: ${trustedComment}\tchanged`);
      }
      const notes = body.notes === undefined || body.notes === null ? undefined : String(body.notes);
      const pubDate = typeof body.pub_date === "string" ? body.pub_date : undefined;
      published = {
        version: body.version,
        notes,
        pub_date: pubDate,
        variant,
        served,
        signature,
        pieces: typeof body.pieces === "number" ? body.pieces : 20,
        pieceDelayMs: typeof body.pieceDelayMs === "number" ? body.pieceDelayMs : 100,
        signatureForm: body.signatureForm === "text" ? "text" : "base64",
      };
      standin.logger.info(`published release ${body.version} (${variant}, ${bytes.length} bytes)`);
      sendJson(ctx.res, 200, { version: body.version, variant, bytes: bytes.length, keyId: keyIdText(key) });
    });

    // PUT /releases/latest {variant?, version?, notes?, pub_date?}: what the
    // download manifest answers from now on (the rest stays as it was).
    control.put("/releases/latest", (ctx) => {
      const body = jsonObject(ctx);
      const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
      const variant = (body.variant ?? latest.variant) as LatestVariant;
      if (!latestVariants.includes(variant)) throw bad(`variant must be one of ${latestVariants.join(", ")}`);
      const version = body.version ?? latest.version;
      if (typeof version !== "string" || !/^\d+\.\d+\.\d+$/.test(version)) throw bad("version must be three numbers");
      const text = (value: unknown, fallback: string, name: string) => {
        if (value === undefined) return fallback;
        if (typeof value !== "string") throw bad(`${name} must be text`);
        return value;
      };
      latest = { variant, version, notes: text(body.notes, latest.notes, "notes"), pub_date: text(body.pub_date, latest.pub_date, "pub_date") };
      sendJson(ctx.res, 200, latest);
    });

    control.delete("/releases", ({ res }) => {
      published = null;
      sendJson(res, 200, {});
    });
  },
};
