// /auth/*: sign-in by e-mail code behind the bot check, sign-out, the
// verification frame page and the fake challenge widget, plus their control
// endpoints (/__control/auth/*).
import { base64Url43 } from "../auth/store.js";
import { framePage, widgetScript } from "../auth/pages.js";
import { parseOutcome, stepsOf, type Outcome } from "../auth/turnstile.js";
import { ErrorCode, HttpError, isPlainObject, sendJson, sendText } from "../http.js";
import { jsonObject, type RouteGroup } from "../router.js";
import type { Standin } from "../standin.js";
import { notLoggedInMessage } from "./user.js";

export const verificationFailedMessage = "Sign-in verification failed. Please retry.";
export const verificationRequiredMessage = "Sign-in verification is required.";
export const invalidEmailMessage = "Please enter a valid email address.";
export const emptyCodeMessage = "Verification code not entered";
export const wrongCodeMessage = "The verification code entered is incorrect";
export const expiredCodeMessage = "The verification code has expired. Please request a new one.";

const emailForm = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function requireEmail(value: unknown): string {
  if (typeof value !== "string" || value.length > 254 || !emailForm.test(value.trim())) {
    throw new HttpError(400, ErrorCode.invalidParameter, invalidEmailMessage);
  }
  return value.trim().toLowerCase();
}

/** Checks and consumes the bot-check proof merged into a code request. */
function checkProof(standin: Standin, body: Record<string, unknown>): void {
  if (!standin.turnstileEnabled) return;
  const { turnstile_token, turnstile_transaction, turnstile_verifier } = body;
  let result;
  if (typeof turnstile_transaction === "string" || typeof turnstile_verifier === "string") {
    if (typeof turnstile_transaction !== "string" || typeof turnstile_verifier !== "string") {
      throw new HttpError(400, ErrorCode.invalidParameter, verificationFailedMessage);
    }
    result = standin.auth.redeemTransaction(turnstile_transaction, turnstile_verifier);
  } else if (typeof turnstile_token === "string" && turnstile_token !== "") {
    result = standin.auth.redeemWidgetToken(turnstile_token, standin.turnstileSiteKey);
  } else {
    throw new HttpError(400, ErrorCode.invalidParameter, verificationRequiredMessage);
  }
  if (!result.ok) {
    standin.logger.info(`sign-in proof refused: ${result.reason}`);
    throw new HttpError(400, ErrorCode.invalidParameter, verificationFailedMessage);
  }
}

export const authRoutes: RouteGroup = {
  name: "auth",
  install(standin, routes, control) {
    routes.get("/auth/methods", ({ res }) => {
      sendJson(res, 200, { turnstile: standin.turnstileEnabled });
    });

    // {email} + proof → a six-digit code "mailed" (printed on the console).
    routes.post("/auth/email/send", (ctx) => {
      const body = jsonObject(ctx);
      const email = requireEmail(body.email);
      checkProof(standin, body);
      const code = standin.auth.issueCode(email);
      standin.logger.info(`sign-in code for ${email}: ${code}`);
      sendJson(ctx.res, 200, {});
    });

    // {email, code, inviter} → {token} in the session form.
    routes.post("/auth/email/verify", (ctx) => {
      const body = jsonObject(ctx);
      const email = requireEmail(body.email);
      const code = typeof body.code === "string" ? body.code.trim() : "";
      if (!code) throw new HttpError(400, ErrorCode.emptyVerificationCode, emptyCodeMessage);
      const result = standin.auth.checkCode(email, code);
      if (result === "expired") throw new HttpError(400, ErrorCode.invalidVerificationCode, expiredCodeMessage);
      if (result !== "ok") throw new HttpError(400, ErrorCode.invalidVerificationCode, wrongCodeMessage);
      const inviter = typeof body.inviter === "string" ? body.inviter : "";
      const user = standin.auth.userFor(email, inviter);
      const token = standin.auth.createSession(user);
      standin.logger.info(`signed in ${email} (user ${user.user_id})`);
      sendJson(ctx.res, 200, { token });
    });

    // Sign-out: the token comes in the "Jwt-Token" header.
    routes.post("/auth/logout", ({ req, res }) => {
      const header = req.headers["jwt-token"];
      const token = typeof header === "string" ? header : "";
      if (!standin.auth.lookup(token)) throw new HttpError(401, ErrorCode.notLoggedIn, notLoggedInMessage);
      standin.auth.revoke(token);
      sendJson(res, 200, {});
    });

    // The verification frame of the desktop client (frameable by any page).
    standin.replies.plays("/auth/turnstile/frame", { outcome: parseOutcome });
    standin.replies.plays("/turnstile/v0/widget", { outcome: parseOutcome });
    routes.get("/auth/turnstile/frame", ({ res, method, path }) => {
      const page = framePage(stepsOf(standin.replies.takeScript<Outcome>("outcome", method, path) ?? standin.outcomeDefaults.frame));
      sendText(res, 200, "text/html; charset=utf-8", page.html, page.headers);
    });

    // Called by the frame page itself: a transaction bound to the challenge.
    routes.post("/auth/turnstile/frame/transaction", (ctx) => {
      const { challenge } = jsonObject(ctx);
      if (typeof challenge !== "string" || !base64Url43.test(challenge)) {
        throw new HttpError(400, ErrorCode.invalidParameter, "challenge must be 43 URL-safe Base64 characters");
      }
      sendJson(ctx.res, 200, { transaction: standin.auth.mintTransaction(challenge) });
    });

    // The fake challenge widget for pages in a browser.
    routes.get("/turnstile/v0/api.js", ({ res }) => {
      sendText(res, 200, "text/javascript; charset=utf-8", widgetScript);
    });

    // Called by the widget script on each render: the steps, with fresh tokens.
    routes.post("/turnstile/v0/widget", (ctx) => {
      const { sitekey } = jsonObject(ctx);
      const key = typeof sitekey === "string" ? sitekey : "";
      if (!key) throw new HttpError(400, ErrorCode.invalidParameter, "sitekey is required");
      const outcome = standin.replies.takeScript<Outcome>("outcome", ctx.method, ctx.path) ?? standin.outcomeDefaults.widget;
      const steps = stepsOf(outcome).map((step) =>
        step.status === "ready" ? { ...step, token: step.transaction ?? standin.auth.mintWidgetToken(key) } : step,
      );
      sendJson(ctx.res, 200, { steps });
    });

    // --- control ---

    control.get("/auth/last-code", ({ res }) => {
      const last = standin.auth.lastCode;
      if (!last) throw new HttpError(404, ErrorCode.recordNotFound, "No code was sent yet");
      sendJson(res, 200, last);
    });

    control.get("/auth/code", ({ res, url }) => {
      const email = url.searchParams.get("email") ?? "";
      const code = standin.auth.codeFor(email);
      if (!code) throw new HttpError(404, ErrorCode.recordNotFound, `No live code for ${email}`);
      sendJson(res, 200, { email: email.toLowerCase(), code });
    });

    // PUT /auth/settings {turnstile?: boolean, siteKey?: string | null}
    control.put("/auth/settings", (ctx) => {
      const body = jsonObject(ctx);
      if (body.turnstile !== undefined) {
        if (typeof body.turnstile !== "boolean") throw new HttpError(400, ErrorCode.invalidParameter, "turnstile must be a boolean");
        standin.turnstileEnabled = body.turnstile;
      }
      if (body.siteKey !== undefined) {
        if (body.siteKey !== null && typeof body.siteKey !== "string") {
          throw new HttpError(400, ErrorCode.invalidParameter, "siteKey must be a string or null");
        }
        standin.turnstileSiteKey = body.siteKey;
      }
      sendJson(ctx.res, 200, { turnstile: standin.turnstileEnabled, siteKey: standin.turnstileSiteKey });
    });

    // POST /auth/turnstile {target: "frame" | "widget", default}: the outcome played when none is queued
    // (outcomes are queued with POST /replies {path: "/auth/turnstile/frame" | "/turnstile/v0/widget", outcome}).
    control.post("/auth/turnstile", (ctx) => {
      const body = jsonObject(ctx);
      const target = body.target === "frame" || body.target === "widget" ? body.target : null;
      if (!target) throw new HttpError(400, ErrorCode.invalidParameter, 'target must be "frame" or "widget"');
      if (body.default === undefined) throw new HttpError(400, ErrorCode.invalidParameter, "default is required");
      standin.outcomeDefaults[target] = parseOutcome(body.default);
      sendJson(ctx.res, 200, { default: standin.outcomeDefaults[target] });
    });

    // POST /auth/session {email?, inviter?} → a signed-in session without the UI.
    control.post("/auth/session", (ctx) => {
      const body = isPlainObject(ctx.body) ? ctx.body : {};
      const email = requireEmail(body.email ?? "tester@example.com");
      const user = standin.auth.userFor(email, typeof body.inviter === "string" ? body.inviter : "");
      const token = standin.auth.createSession(user);
      sendJson(ctx.res, 200, { token, user_id: user.user_id, user_name: user.user_name });
    });

    // POST /auth/revoke {token}: the service forgets a session.
    control.post("/auth/revoke", (ctx) => {
      const { token } = jsonObject(ctx);
      if (typeof token !== "string") throw new HttpError(400, ErrorCode.invalidParameter, "token is required");
      sendJson(ctx.res, 200, { revoked: standin.auth.revoke(token) });
    });
  },
};
