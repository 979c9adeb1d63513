// The static release host: the update manifest at /releases/update.json and
// the packages it points at, signed with a key the stand-in makes at start.
// A test publishes a release through /__control/releases, choosing how its
// package is served:
//   good                  signed, served with its Content-Length
//   tampered              one byte of the package changed after signing
//   bad-global-signature  the trusted comment changed after signing
//   slow                  served in pieces with pauses between them
//   no-content-length     served chunked, without Content-Length
import { readFileSync } from "node:fs";
import type { ServerResponse } from "node:http";
import { ErrorCode, HttpError, sendJson } from "../http.js";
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
    if (release.variant === "slow" && offset + size < bytes.length) await pause(release.pieceDelayMs);
  }
  res.end();
}

export const releaseRoutes: RouteGroup = {
  name: "releases",
  install(standin, routes, control) {
    const key = makeSigningKey();
    let published: Published | null = null;
    standin.onReset(() => {
      published = null;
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
    //                pieces?, pieceDelayMs?, legacy?, signatureForm?}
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
      const trustedComment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:brindlow\tversion:${body.version}`;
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

    control.delete("/releases", ({ res }) => {
      published = null;
      sendJson(res, 200, {});
    });
  },
};
