// Sign-in with Google through the stand-in: /auth/google/start,
// /auth/google/exchange, and the fake consent page /auth/google/open that
// stands in for Google's, plus /__control/auth/google/*.
//
// The desktop client opens the address in the system browser, and the host
// opens only https addresses of the service, so the desktop path's address
// is given as https on this host; the stand-in itself speaks plain http, so
// its console names the http address of the same page.
import { randomBytes } from "node:crypto";
import { GoogleSignIns } from "../auth/google.js";
import { base64Url43 } from "../auth/store.js";
import { ErrorCode, HttpError, isPlainObject, sendJson, sendText } from "../http.js";
import { jsonObject, type RequestContext, type RouteGroup } from "../router.js";

export const googleExpiredMessage = "Sign-in expired. Please try again.";
export const googleCancelledMessage = "Google sign-in was cancelled.";
export const googleVerifierMessage = "Sign-in verification failed.";
export const defaultGoogleEmail = "google.user@example.com";

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/**
 * A small page with a strict policy. `returnOrigin` is the page origin the
 * consent form sends the browser back to: form-action also governs the
 * redirect that follows the form's post, so it must be allowed there too.
 */
function page(title: string, body: string, returnOrigin?: string): { html: string; headers: Record<string, string> } {
  const nonce = randomBytes(16).toString("base64");
  const html = `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style nonce="${nonce}">
body { font: 15px system-ui, sans-serif; color: #1f2933; max-width: 420px; margin: 48px auto; padding: 0 16px; }
form { display: grid; gap: 12px; } input { font: inherit; padding: 8px; }
button { font: inherit; padding: 8px 14px; border-radius: 6px; border: 1px solid #2563eb; cursor: pointer; }
#standin-google-continue { background: #2563eb; color: #fff; } #standin-google-cancel { background: #fff; color: #2563eb; }
</style></head>
<body>${body}</body></html>`;
  return {
    html,
    headers: { "Content-Security-Policy": `default-src 'none'; style-src 'nonce-${nonce}'; form-action 'self'${returnOrigin ? ` ${returnOrigin}` : ""}` },
  };
}

function formFields(ctx: RequestContext): URLSearchParams {
  if (isPlainObject(ctx.body)) {
    const out = new URLSearchParams();
    for (const [k, v] of Object.entries(ctx.body)) if (typeof v === "string") out.set(k, v);
    return out;
  }
  return new URLSearchParams(ctx.rawBody.toString("utf8"));
}

function withQuery(address: string, query: Record<string, string>): string {
  const url = new URL(address);
  for (const [k, v] of Object.entries(query)) url.searchParams.set(k, v);
  return url.toString();
}

export const googleAuthRoutes: RouteGroup = {
  name: "google-auth",
  install(standin, routes, control) {
    let signIns = new GoogleSignIns();
    standin.onReset(() => {
      signIns = new GoogleSignIns();
    });

    // {challenge, inviter, return_url?} → {url, transaction}
    routes.post("/auth/google/start", (ctx) => {
      const body = jsonObject(ctx);
      const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
      if (typeof body.challenge !== "string" || !base64Url43.test(body.challenge)) {
        throw bad("challenge must be 43 URL-safe Base64 characters");
      }
      const inviter = typeof body.inviter === "string" ? body.inviter : "";
      let returnUrl: string | null = null;
      if (body.return_url !== undefined) {
        if (typeof body.return_url !== "string") throw bad("return_url must be a text");
        let parsed: URL;
        try {
          parsed = new URL(body.return_url);
        } catch {
          throw bad("return_url is not an address");
        }
        // Only back to a page origin the service serves (no open redirect).
        if (!standin.isAllowedOrigin(parsed.origin)) throw bad("return_url is not an origin of this service");
        returnUrl = parsed.toString();
      }
      const entry = signIns.start(body.challenge, inviter, returnUrl);
      const host = ctx.req.headers.host ?? "127.0.0.1";
      const path = `/auth/google/open?transaction=${entry.transaction}`;
      const url = returnUrl ? `http://${host}${path}` : `https://${host}${path}`;
      if (!returnUrl) standin.logger.info(`Google sign-in started: open http://${host}${path} to consent`);
      sendJson(ctx.res, 200, { url, transaction: entry.transaction });
    });

    // {transaction, verifier} → 202 while pending, {token} when finished.
    routes.post("/auth/google/exchange", (ctx) => {
      const body = jsonObject(ctx);
      const { transaction, verifier } = body;
      if (typeof transaction !== "string" || typeof verifier !== "string") {
        throw new HttpError(400, ErrorCode.invalidParameter, "transaction and verifier are required");
      }
      const result = signIns.exchange(transaction, verifier);
      switch (result.kind) {
        case "unknown":
          throw new HttpError(400, ErrorCode.invalidParameter, googleExpiredMessage);
        case "wrong-verifier":
          standin.logger.info("Google exchange refused: the verifier does not match the challenge");
          throw new HttpError(400, ErrorCode.invalidParameter, googleVerifierMessage);
        case "pending":
          ctx.res.writeHead(202, { "Cache-Control": "no-store", "Content-Length": 0 });
          ctx.res.end();
          return;
        case "cancelled":
          throw new HttpError(400, ErrorCode.invalidParameter, googleCancelledMessage);
        case "finished": {
          const user = standin.auth.userFor(result.email, result.inviter);
          const token = standin.auth.createSession(user);
          standin.logger.info(`signed in ${result.email} with Google (user ${user.user_id})`);
          sendJson(ctx.res, 200, { token });
        }
      }
    });

    // The fake consent page.
    routes.get("/auth/google/open", ({ res, url }) => {
      const transaction = url.searchParams.get("transaction") ?? "";
      const entry = signIns.get(transaction);
      if (!entry || entry.state !== "pending") {
        const p = page("Sign-in expired", "<h1>This sign-in link has expired</h1><p>Start again from Brindlow.</p>");
        sendText(res, 410, "text/html; charset=utf-8", p.html, p.headers);
        return;
      }
      const p = page(
        "Sign in with Google",
        `<h1>Sign in with Google</h1><p>Brindlow wants to sign you in.</p>
<form method="post" action="/auth/google/consent">
<input type="hidden" name="transaction" value="${escapeHtml(transaction)}">
<label>Account <input id="standin-google-email" name="email" type="email" value="${defaultGoogleEmail}"></label>
<button id="standin-google-continue" type="submit" name="decision" value="finish">Continue</button>
<button id="standin-google-cancel" type="submit" name="decision" value="cancel">Cancel</button>
</form>`,
        entry.returnUrl ? new URL(entry.returnUrl).origin : undefined,
      );
      sendText(res, 200, "text/html; charset=utf-8", p.html, p.headers);
    });

    routes.post("/auth/google/consent", (ctx) => {
      const fields = formFields(ctx);
      const transaction = fields.get("transaction") ?? "";
      const decision = fields.get("decision") === "finish" ? "finish" : "cancel";
      const email = (fields.get("email") ?? "").trim() || defaultGoogleEmail;
      const entry = signIns.get(transaction);
      if (!entry || !signIns.decide(transaction, decision, email)) {
        const p = page("Sign-in expired", "<h1>This sign-in link has expired</h1><p>Start again from Brindlow.</p>");
        sendText(ctx.res, 410, "text/html; charset=utf-8", p.html, p.headers);
        return;
      }
      if (entry.returnUrl) {
        const query: Record<string, string> = { google_transaction: transaction };
        if (decision === "cancel") query.google_error = "cancelled";
        ctx.res.writeHead(303, { Location: withQuery(entry.returnUrl, query), "Cache-Control": "no-store" });
        ctx.res.end();
        return;
      }
      const p =
        decision === "finish"
          ? page("Signed in", "<h1 id=\"standin-google-done\">You are signed in</h1><p>Return to Brindlow.</p>")
          : page("Sign-in cancelled", "<h1 id=\"standin-google-done\">Sign-in cancelled</h1><p>You can close this page.</p>");
      sendText(ctx.res, 200, "text/html; charset=utf-8", p.html, p.headers);
    });

    // --- control ---

    control.get("/auth/google", ({ res }) => {
      sendJson(res, 200, { transactions: signIns.list(), latest: signIns.latestTransaction() });
    });

    // POST /auth/google/complete {transaction?, decision?: "finish" | "cancel", email?}
    // decides like the consent page (default: the latest transaction, finish).
    control.post("/auth/google/complete", (ctx) => {
      const body = isPlainObject(ctx.body) ? ctx.body : {};
      const transaction = typeof body.transaction === "string" ? body.transaction : signIns.latestTransaction();
      const decision = body.decision === "cancel" ? "cancel" : "finish";
      const email = typeof body.email === "string" && body.email ? body.email : defaultGoogleEmail;
      if (!transaction || !signIns.decide(transaction, decision, email)) {
        throw new HttpError(404, ErrorCode.recordNotFound, "No pending Google sign-in");
      }
      sendJson(ctx.res, 200, { transaction, decision });
    });
  },
};
